#pragma once

// Records the panel language chosen last (true for English) in the product family's per-user
// settings file, ~/.config/Zembrak/TORVALA.settings, key "sprak". Nothing reads it back. Never
// throws and reports nothing: a file that cannot be written stays as it was.
void rememberLanguage(bool english);
