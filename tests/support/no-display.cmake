# Read by CTest before it lists or runs the tests of this folder: every test starts with a
# display name that libX11 cannot parse, so that it opens no connection at all. Without one the
# framework connects to :0 (for every plug-in instance, even without an editor), which may be
# anyone's server, and a test died with it when that server went away. Tests that need a
# display get an Xvfb of their own (tests/editor/with-xvfb.sh, tests/support/xvfb.sh).
set(ENV{DISPLAY} ":none")
