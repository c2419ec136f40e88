#pragma once

#include "HostWindow.h"
#include "SmallUtilities.h"

#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"
#include "VK_Shared_Lib/Threads/MultiProducerQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace varnek::gui
{
    class TooltipHandler;

    // A control with a value tip. A knob derives from its component class and from
    // this, sets `component` to itself and `parameter` to its parameter (or `tree` and
    // `propertyId` for a control of a tree property), and answers the three queries:
    //
    //  - getTipPosition: the tip's top-left corner in the control's own coordinates;
    //  - getTipText: the text to show, normally the value with its unit ("440 Hz");
    //    an empty text shows no tip;
    //  - setValueFromText: the user typed into the tip; the text is a plain number in
    //    the unit getTextUnit names (the handler has already converted "2.5 kHz" to
    //    "2500" for a control in Hz, and refused texts it cannot read);
    //  - getTextUnit: the unit setValueFromText reads its numbers in; by default the
    //    parameter's label.
    //
    // Presses, drags and releases reach the handler by themselves: it listens to the
    // mouse of the whole panel. Wheel steps, keyboard edits and host automation reach
    // it through the parameter, once the client is registered (registerClient, or
    // registerAllClients on the panel). A client may be deleted at any time on the
    // message thread: it leaves the handler in its destructor.
    class TooltipClient
    {
    public:
        TooltipClient() = default;
        virtual ~TooltipClient();

        virtual juce::Point<int> getTipPosition() = 0;
        virtual juce::String getTipText() = 0;
        virtual void setValueFromText (const juce::String& text) = 0;
        virtual juce::String getTextUnit() const;

        bool hasTarget() const { return parameter != nullptr || tree.isValid(); }

        // The handler this client is registered with, or null.
        TooltipHandler* getHandler() const noexcept { return handler; }

        juce::Component* component = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        juce::Identifier propertyId;
        juce::ValueTree tree;

    private:
        friend class TooltipHandler;
        TooltipHandler* handler = nullptr;

        JUCE_DECLARE_NON_COPYABLE (TooltipClient)
    };

    // One value tip for a whole panel (`parent`): shown while a control is pressed or
    // dragged (hidden hideDelayMs after the release), and for a parameter change from
    // anywhere else, such as the wheel, a MIDI controller or the host (hidden 200 ms
    // plus hideDelayMs after the last change). While one control's tip shows for a
    // change, other parameters' changes leave it alone; a patch load shows none. A
    // single click on the tip edits it: the typed value goes back to the control.
    //
    // Parameter changes may come from any thread, the audio thread included: they are
    // filed by parameter slot in a lock-free queue (no pointers cross threads) that a
    // 123 ms timer drains on the message thread. The table from parameter to slot is
    // built in the constructor, before the handler listens to any parameter, and
    // never changes; clients come and go on the message thread only.
    class TooltipHandler : public juce::MouseListener,
                           public juce::Timer,
                           public juce::AudioProcessorParameter::Listener,
                           public varnek::lyx::PatchManager::Listener,
                           public juce::ComponentListener
    {
    public:
        TooltipHandler (juce::Component* parentComponent, juce::AudioProcessorValueTreeState* state,
                        std::unique_ptr<juce::LookAndFeel> tipLookAndFeel = {});
        ~TooltipHandler() override;

        // Message thread. A client with a parameter is filed under it (several per
        // parameter allowed); one without is not filed and shows tips only through
        // its own mouse events. Registering a client twice files it once.
        void registerClient (TooltipClient& client);
        // Every TooltipClient among the component's descendants (and itself).
        void registerAllClients (juce::Component& root);
        void unregisterClient (TooltipClient& client);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        virtual void showTip (TooltipClient& client);
        virtual void hideTip();
        virtual int getTipHeight() const;

        void timerCallback() override;

        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

        void patchLoadStarting (varnek::lyx::PatchManager&) override;
        void patchChanged (varnek::lyx::PatchManager&) override;

        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

        // Reads a typed value for a control whose numbers are in `ownUnit`: a number
        // ("440", "-3.5", "1e3"), optionally followed by a unit. No unit, or the
        // control's own, passes the number; a unit of the same kind (Hz and kHz, ms
        // and s) is converted; anything else (letters only, "1.2.3", a unit of another
        // kind) gives nothing, so the value stays as it was.
        static std::optional<juce::String> readTypedValue (const juce::String& typed, const juce::String& ownUnit);

        // The same reading with the reason a refused text was refused, in words for
        // the user ("\"ms\" is not a unit of this control: it takes numbers in Hz").
        // Each unit takes its usual spellings ("ct", "cent", "st", "semi", "oct",
        // "dBFS", "sec" ...), and cents, semitones and octaves convert into each other.
        struct TypedText
        {
            std::optional<juce::String> number;
            juce::String refusal;
        };
        static TypedText readTypedText (const juce::String& typed, const juce::String& ownUnit);

        class Tip : public juce::Component
        {
        public:
            Tip();
            ~Tip() override;

            void paint (juce::Graphics&) override;
            void resized() override;

            juce::Label label;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tip)
        };

        Tip& getTip() noexcept { return tip; }
        TooltipClient* getCurrentClient() const noexcept { return currentClient.load(); }
        bool isPatchLoading() const noexcept { return patchLoading.load(); }

        int minTipWidth = 45;
        int minTipHeight = 30;
        int hideDelayMs = 2000;

        static constexpr int queueIntervalMs = 123;
        static constexpr int settleMs = 200;
        static constexpr std::size_t queueSlots = 8192;

    private:
        void textEdited();
        int tipWidthFor (const juce::String& text) const;
        // Where a tip of this size shows for the client: clear of other controls and
        // of what the panels draw around it (labels, headings, switches) where the
        // panel has room. The same client keeps its place while the size stays.
        juce::Rectangle<int> placeTip (TooltipClient& client, int width, int height);
        bool drainQueue();
        bool settle();
        TooltipClient* clientFor (juce::Component* eventComponent) const;
        void attach (TooltipClient&);
        void forgetClient (TooltipClient&);
        int slotOf (const TooltipClient&) const;

        friend class TooltipClient;

        juce::Component::SafePointer<juce::Component> parent;   // may go before the handler
        juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
        std::atomic<TooltipClient*> currentClient { nullptr };
        std::unique_ptr<juce::LookAndFeel> lookAndFeel;

        // Fixed before any listening starts. The audio thread reads them only.
        std::vector<juce::RangedAudioParameter*> slotParameters;   // slot -> parameter
        std::vector<const varnek::ProcessorParameterBase*> slotLockables;   // slot -> its lock, if it has one
        std::vector<int> slotOfProcessorIndex;                      // processor index -> slot, or -1
        std::map<juce::String, int> slotById;                       // parameter id -> slot
        std::unique_ptr<std::atomic<int>[]> clientCounts;           // slot -> clients filed

        // Message thread only.
        std::map<int, std::vector<TooltipClient*>> clients;         // slot -> clients
        std::set<TooltipClient*> attached;                          // every client that knows us
        // The value text a refused typing left standing: a late notice of that same
        // value (a change typed just before) shows nothing new and keeps the reason.
        juce::String refusedValueText;
        // The last place found, for whom and at what size.
        const TooltipClient* placedFor = nullptr;
        juce::Rectangle<int> placedTip;

        varnek::Timer changeSettleTimer;
        std::optional<ScreenTimer> queueTimer;   // drains the queue while the parent is on the screen
        MultiProducerQueue<int, queueSlots> changedSlots;
        std::atomic<int> currentSlot { -1 };
        std::atomic<bool> mouseIsDown { false };
        std::atomic<bool> changeTipActive { false };
        std::atomic<bool> patchLoading { false };
        Tip tip;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipHandler)
    };
}
