// The VST3 entry point the host loads. The framework's wrapper provides the plug-in, its edit
// controller and their factory; its own GetPluginFactory is renamed at compile time
// (CMakeLists.txt), and the one exported here hands the host a factory of ours around it, whose
// audio components are guarded (Component.h). Everything else the host asks of the factory is
// the framework's answer.

#include <atomic>
#include <cstring>
#include <mutex>

#include "Plugin.h"

#include "formats/XConnection.h"
#include "formats/vst3/Component.h"

extern "C" Steinberg::IPluginFactory* PLUGIN_API ovra_client_GetPluginFactory();

namespace vst3
{
namespace
{
class Factory final : public IPluginFactory3
{
public:
    // Holds the reference the framework's entry point handed out.
    explicit Factory(IPluginFactory* framework) : inner(framework)
    {
        void* found = nullptr;
        if (inner->queryInterface(IPluginFactory2::iid, &found) == kResultOk)
            second = static_cast<IPluginFactory2*>(found);
        if (inner->queryInterface(IPluginFactory3::iid, &found) == kResultOk)
            third = static_cast<IPluginFactory3*>(found);
    }

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        const auto is = [&](const FUID& id) { return std::memcmp(interfaceId, id.toTUID(), sizeof(TUID)) == 0; };
        if (is(FUnknown::iid) || is(IPluginFactory::iid) || (is(IPluginFactory2::iid) && second != nullptr)
            || (is(IPluginFactory3::iid) && third != nullptr))
        {
            *obj = static_cast<IPluginFactory3*>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // The host's factory while it holds one, as the framework keeps its own.
    static Factory* current;

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override { return inner->getFactoryInfo(info); }
    int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override { return inner->getClassInfo(index, info); }
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        return second != nullptr ? second->getClassInfo2(index, info) : kNotImplemented;
    }
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        return third != nullptr ? third->getClassInfoUnicode(index, info) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext(FUnknown* context) override
    {
        return third != nullptr ? third->setHostContext(context) : kNotImplemented;
    }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (cid == nullptr || interfaceId == nullptr)
            return kInvalidArgument;
        try
        {
            // The framework makes the instance, connected to its X server: from here on a lost
            // server is the framework's connection's alone.
            FUnknown* made = nullptr;
            Reactor* processor = nullptr;
            {
                // Hosts may make instances on several threads at once; the processor made
                // between the two takes is this component's.
                static std::mutex making;
                const std::lock_guard<std::mutex> lock(making);
                Reactor::takeLastMade();
                const auto result = inner->createInstance(cid, FUnknown::iid, reinterpret_cast<void**>(&made));
                if (result != kResultOk || made == nullptr)
                    return result != kResultOk ? result : kNoInterface;
                processor = Reactor::takeLastMade();
            }
            outliveXServer();
            if (!isAudioComponent(cid))
            {
                const auto asked = made->queryInterface(interfaceId, obj);
                made->release();
                return asked;
            }
            auto* guard = new Component(made, processor);
            made->release();
            const auto asked = guard->queryInterface(interfaceId, obj);
            guard->release();
            return asked;
        }
        catch (...)
        {
            return kInternalError;
        }
    }

private:
    bool isAudioComponent(FIDString cid)
    {
        for (int32 i = 0, n = inner->countClasses(); i < n; ++i)
        {
            PClassInfo info {};
            if (inner->getClassInfo(i, &info) == kResultOk && std::memcmp(info.cid, cid, sizeof(TUID)) == 0)
                return std::strcmp(info.category, kVstAudioEffectClass) == 0;
        }
        return false;
    }

    virtual ~Factory()
    {
        if (current == this)
            current = nullptr;
        for (FUnknown* held : { static_cast<FUnknown*>(third), static_cast<FUnknown*>(second) })
            if (held != nullptr)
                held->release();
        inner->release();
    }

    std::atomic<uint32> references { 1 };
    IPluginFactory* inner;
    IPluginFactory2* second = nullptr;
    IPluginFactory3* third = nullptr;
};
Factory* Factory::current = nullptr;
} // namespace
} // namespace vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using vst3::Factory;
    if (Factory::current != nullptr)
    {
        Factory::current->addRef();
        return Factory::current;
    }
    auto* framework = ovra_client_GetPluginFactory();
    if (framework == nullptr)
        return nullptr;
    Factory::current = new Factory(framework);
    return Factory::current;
}
