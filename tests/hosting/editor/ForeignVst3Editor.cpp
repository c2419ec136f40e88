/*
 * Loads a VST3 bundle's shared object and drives it through the bare SDK interfaces. Host's
 * constructor goes from module entry through factory, component, controller and connection points
 * to an attached view, and returns at the first step that fails; the members filled so far tell
 * the destructor what to undo. The same object answers the plug-in's calls back. File descriptors
 * and timers registered with it are served only while Editor::idle is being called, and their
 * lists have no lock, so registration and idle belong on one thread.
 */
#include "ForeignVst3Editor.h"

#include <juce_core/juce_core.h>

// Has to be defined before the include: without it the JUCE header also pulls in SDK source files,
// not just declarations.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace Steinberg;

namespace foreignvst3
{
namespace
{
    // Keeps the low byte of each 16-bit unit up to the terminating zero, so only ASCII survives:
    // 0x0041 becomes 'A', but 0x2013 would become 0x13.
    std::string toAscii (const Vst::TChar* text)
    {
        std::string s;
        for (; *text != 0; ++text)
            s += (char) *text;
        return s;
    }
}

// The host's side of the plug-in's interfaces, all in one object that lives as long
// as the editor: the plug-in's reference counts on it are not its lifetime.
struct Editor::Host : public IPlugFrame,
                      public Linux::IRunLoop,
                      public Vst::IComponentHandler,
                      public Vst::IHostApplication
{
    Host (const std::string& bundle, unsigned long parent, int width, int height)
    {
        const std::filesystem::path path (bundle);
        const auto binary = path / "Contents" / "x86_64-linux" / (path.stem().string() + ".so");
        // For /x/Foo.vst3 this is /x/Foo.vst3/Contents/x86_64-linux/Foo.so. RTLD_NOW makes an
        // unresolved function fail here instead of at its first call, and RTLD_LOCAL keeps the
        // plug-in's symbols from being used to resolve those of libraries loaded later.
        library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        auto* moduleEntry = (bool (*) (void*)) dlsym (library, "ModuleEntry");
        auto* getFactory = (IPluginFactory* (PLUGIN_API*) ()) dlsym (library, "GetPluginFactory");
        if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (library))
            return;
        // Remembered because ModuleExit may only be called to match a ModuleEntry that succeeded.
        entered = true;

        factory = getFactory();
        // Takes the first class in the audio effect category that yields a component; other
        // categories, such as the controller's own class, are passed over.
        for (int32 i = 0; factory != nullptr && i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }
        if (component == nullptr || component->initialize (context()) != kResultOk)
            return;

        TUID controllerId {};
        // The controller is made as a second object from the class id the component names. A
        // component that names none ends the set-up here.
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk
            || controller->initialize (context()) != kResultOk)
            return;

        // Each successful query hands over a reference of its own, which the destructor releases
        // apart from those of the component and the controller.
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        // Connected both ways, as each side can only send messages to the peer it was given.
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        controller->setComponentHandler (this);

        view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return;

        // As a host with an area of its own size: the view is attached, then told the
        // area's size (the plug-in may fit itself inside).
        view->setFrame (this);
        // The frame is set before this call because the plug-in asks it for IRunLoop through
        // queryInterface, and may want to register its descriptors and timers while attaching.
        if (view->attached ((void*) parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
            return;
        // Set only after attached() succeeded. It is what Editor::isValid reports, and it decides
        // whether the destructor calls removed().
        attachedToHost = true;
        ViewRect area (0, 0, width, height);
        view->onSize (&area);
    }

    // Takes things down from the view back to the library. Every step checks its member, since the
    // constructor may have stopped anywhere. The view goes while the controller and run loop still
    // exist, and the two halves are disconnected before either is terminated.
    ~Host()
    {
        if (view != nullptr)
        {
            if (attachedToHost)
                view->removed();
            view->setFrame (nullptr);
            view->release();
        }
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        // Comes after the last release, because the plug-in's objects run code from this module,
        // and before dlclose, which may unmap that code.
        if (entered)
            if (auto* moduleExit = (bool (*)()) dlsym (library, "ModuleExit"))
                moduleExit();
        if (library != nullptr)
            dlclose (library);
    }

    // FUnknown is a base four times over, so a plain conversion from this would be ambiguous; the
    // cast picks one path.
    FUnknown* context() { return static_cast<Vst::IHostApplication*> (this); }

    void idle()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });
        // A timeout of 0 makes poll return at once, so idle does not block and has to be called
        // repeatedly to keep the editor alive.
        if (! fds.empty() && poll (fds.data(), (nfds_t) fds.size(), 0) > 0)
            for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    handlers[i].handler->onFDIsSet (fds[i].fd);

        const auto now = std::chrono::steady_clock::now();
        // Missed periods are not made up: a 50 ms timer looked at after 170 ms fires once and is
        // next due 50 ms after this pass.
        for (auto& t : timers)
            if (now - t.last >= std::chrono::milliseconds (t.intervalMs))
            {
                t.last = now;
                t.handler->onTimer();
            }
    }

    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Each interface is a separate base at its own offset. The cast must come before the
        // pointer is stored as void*, or the plug-in would call through the wrong function table.
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid))
            *obj = static_cast<Vst::IHostApplication*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // IPlugFrame: the area follows what the plug-in asks for.
    tresult PLUGIN_API resizeView (IPlugView* v, ViewRect* size) override
    {
        // Any size asked for is granted by handing it straight back to the view, before resizeView
        // returns. The host's X windows are not touched here.
        return v != nullptr && size != nullptr ? v->onSize (size) : kInvalidArgument;
    }

    // Linux::IRunLoop
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Removes every entry of this handler, so one registered for several descriptors loses
        // them all in a single call.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& h) { return h.handler == handler; }), handlers.end());
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        timers.push_back ({ handler, ms, std::chrono::steady_clock::now() });
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == handler; }), timers.end());
        return kResultOk;
    }

    // Vst::IComponentHandler: the values themselves are read back from the controller.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    // Vst::IHostApplication
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* ours = "Foreign host";
        // The <= copies the terminating zero too: 12 characters and the zero, 13 of the 128
        // places.
        for (size_t i = 0; i <= std::strlen (ours); ++i)
            name[i] = (Vst::TChar) ours[i];
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // The host makes no objects for the plug-in, so message objects, for one, cannot be had
        // from here.
        return kResultFalse;
    }

    struct Handler { Linux::IEventHandler* handler; int fd; };
    struct Timer { Linux::ITimerHandler* handler; Linux::TimerInterval intervalMs; std::chrono::steady_clock::time_point last; };

    void* library = nullptr;
    bool entered = false, attachedToHost = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

Editor::Editor (const std::string& bundle, unsigned long parentWindow, int width, int height)
    : host (std::make_unique<Host> (bundle, parentWindow, width, height))
{
}

// Defined here, where Host is complete, because unique_ptr needs the full type to delete it.
Editor::~Editor() = default;

bool Editor::isValid() const { return host->attachedToHost; }

void Editor::idle() { host->idle(); }

// Tells only the view. The X windows are resized separately, by HostWindow::resizeArea for
// instance.
void Editor::resize (int width, int height)
{
    if (host->view == nullptr)
        return;
    ViewRect area (0, 0, width, height);
    host->view->onSize (&area);
}

// Walks the parameters in index order and takes the first whose title matches exactly. The
// controller itself formats its current normalised value; if it refuses, the result is empty, just
// as for an unknown title.
std::string Editor::parameterText (const std::string& title) const
{
    auto* controller = host->controller;
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) != kResultOk || toAscii (info.title) != title)
            continue;

        Vst::String128 text {};
        if (controller->getParamStringByValue (info.id, controller->getParamNormalized (info.id), text) != kResultOk)
            return {};
        return toAscii (text);
    }
    return {};
}
}
