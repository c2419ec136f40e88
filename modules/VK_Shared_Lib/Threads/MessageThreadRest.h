#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace varnek
{
    // Lets the framework's own message thread of a plug-in sleep while it has nothing
    // to do.
    //
    // While no host loop drives it (an LV2 instance without its editor, a VST3 one
    // until its editor is attached), JUCE 7.0.5 runs a message thread of its own in
    // the plug-in, "JUCE Plugin Message Thread", which looks for work and, finding
    // none, sleeps for 1 ms before looking again: about a thousand wake-ups a second,
    // a tenth of a core for each loaded module doing nothing.
    //
    // Everything that thread serves reaches it through the descriptors registered
    // with the framework's loop (posted messages and timers through its message
    // socket, window events through the display connection). This registers one more,
    // kept readable while that thread is the message thread; its callback waits in
    // poll() on all the others until one of them has something or the thread is asked
    // to stop, then returns and the thread's loop dispatches what arrived. On any other
    // thread (a host driving the loop: the LV2 editor's idle calls, a VST3 host's run
    // loop) the callback only takes the descriptor out of the ready state, so a host's
    // loop is never held; a timer puts it back when the framework's thread runs the
    // loop again.
    //
    // One per process: hold it through a juce::SharedResourcePointer.
    class MessageThreadRest : private juce::Timer
    {
    public:
        MessageThreadRest();
        ~MessageThreadRest() override;

        // The name JUCE gives its plug-in message thread.
        static constexpr const char* frameworkThreadName = "JUCE Plugin Message Thread";

        // The longest single wait: the thread looks round this often even when
        // nothing arrives.
        static constexpr int longestWaitMs = 2000;

    private:
        void timerCallback() override;

        struct State;
        std::shared_ptr<State> state;

        JUCE_DECLARE_NON_COPYABLE (MessageThreadRest)
    };
}
