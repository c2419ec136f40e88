/*
 * Builds and lays out the in-window alerts: a message with buttons, one with a text field, one
 * with a progress bar, and one that runs a job. Sizes are fractions of the alert's own size, and
 * the drawing goes to a look-and-feel set from outside. A click or a finished job calls out to
 * code that may delete the alert, so those paths keep what they still need in locals and check a
 * SafePointer before touching a member. The job alert owns its job, which points back to it
 * through owner to report the end.
 */
#include "Alerts.h"

#include "KitFonts.h"

namespace varnek::gui
{
namespace
{
    // x and width of a centred field 0.6 of the alert wide; 0.19999999f is the
    // single-precision 1 - 0.8, one step below 0.2 (a width of 500 gives 99).
    juce::Rectangle<int> fieldBounds (int w, int h, float top)
    {
        // An alert of 500 by 200 with top 0.55 gives x 99, y 110, width 300 and height 30. The
        // jmin calls keep the field inside a very small alert.
        const int x = juce::jmin (w, (int) ((float) w * 0.19999999f));
        return { x, (int) ((float) h * top), juce::jmin (w - x, (int) ((float) w * 0.6f)),
                 h - juce::jmin (h, (int) ((float) h * 0.85f)) };
    }
}

AlertComponentBase::AlertComponentBase (juce::String t, juce::String m)
    : title (std::move (t)), message (std::move (m))
{
}

AlertComponentBase::~AlertComponentBase()
{
    setLookAndFeel (nullptr);
}

void AlertComponentBase::paint (juce::Graphics& g)
{
    if (drawingLookAndFeel != nullptr)
        drawingLookAndFeel->drawAlert (g, getLocalBounds(), title, message, {}, {});
}

//==============================================================================
AlertWithButtons::AlertWithButtons (juce::String t, juce::String m, Callback cb, juce::StringArray texts)
    : AlertComponentBase (std::move (t), std::move (m)), buttonTexts (std::move (texts)), callback (std::move (cb))
{
    for (const auto& text : buttonTexts)
    {
        auto* button = buttons.add (new juce::TextButton());
        addAndMakeVisible (button);
        button->setButtonText (text);
        button->setName (text);
    }

    initialiseCallback();
}

void AlertWithButtons::initialiseCallback()
{
    for (auto* button : buttons)
    {
        button->onClick = [this, button]
        {
            // The callback may delete this alert (by giving the manager another parent)
            // or the manager may delete it once hidden: nothing captured is used after
            // either may have happened.
            const SafePointer<AlertWithButtons> alive (this);
            // Called through a copy, because deleting the alert during the call would destroy the
            // member while it is still running.
            const auto call = callback;
            if (call)
                call (this, button);

            if (alive != nullptr)
                alive->setVisible (false);
        };
    }
}

void AlertWithButtons::resized()
{
    const int w = getWidth(), h = getHeight();
    const int n = buttons.size();
    const int y = (int) ((float) h * 0.8f);
    const int height = juce::jmax (0, (int) ((float) h * 0.15f));

    // The row is centred by giving each button a slot of 0.175 of the width. Two buttons in an
    // alert 500 wide start at 162 with slots of 87 and insets of 12, so they sit at 174 and 261,
    // each 63 wide.
    int x0 = juce::jmin (w, (int) ((0.5f - (float) n * 0.175f * 0.5f) * (float) w));
    int remaining = w - x0;

    for (auto* button : buttons)
    {
        const int inset = (int) ((float) w * 0.025f);
        const int slot = (int) ((float) w * 0.175f);
        // x0 plus remaining stays equal to the width, so the step is cut short rather than letting
        // x0 pass the right edge.
        const int s = juce::jmin (remaining, slot);
        button->setBounds (x0 + inset, y, juce::jmax (0, slot - 2 * inset), height);
        x0 += s;
        remaining -= s;
    }
}

//==============================================================================
AlertWithTextbox::AlertWithTextbox (juce::String t, juce::String m, Callback cb, juce::StringArray texts)
    : AlertWithButtons (std::move (t), std::move (m), std::move (cb), std::move (texts))
{
    textEditor.setMultiLine (false);
    addAndMakeVisible (textEditor);
}

void AlertWithTextbox::paint (juce::Graphics& g)
{
    if (drawingLookAndFeel != nullptr)
        drawingLookAndFeel->drawAlertWithTextbox (g, getLocalBounds(), title, message);
}

void AlertWithTextbox::resized()
{
    const int w = getWidth(), h = getHeight();
    const auto bounds = fieldBounds (w, h, 0.55f);
    textEditor.setBounds (bounds);

    // The text height follows the field: a field 30 high gets a font of 10.5. setFont covers text
    // typed later, applyFontToAllText what is already there.
    const auto font = makeKitFont (sintonyTypefaceName, (float) bounds.getHeight() * 0.35f);
    textEditor.setFont (font);
    textEditor.applyFontToAllText (font);

    AlertWithButtons::resized();
}

//==============================================================================
AlertWithProgressBar::AlertWithProgressBar (juce::String t, double& progress)
    : AlertComponentBase (std::move (t), {}), progressBar (progress)
{
    // The bar keeps a reference to the caller's double, not a copy, so that double has to stay in
    // place for as long as the bar reads it.
    addAndMakeVisible (progressBar);
}

void AlertWithProgressBar::resized()
{
    progressBar.setBounds (fieldBounds (getWidth(), getHeight(), 0.6f));
}

//==============================================================================
class AlertWithThread::Job : public AlertThreadJob
{
public:
    Job (AlertThreadJob::Job work, std::function<void()> whenDone)
        : AlertThreadJob (std::move (work), std::move (whenDone))
    {
    }

    AlertWithThread* owner = nullptr;

protected:
    void jobFinished() override
    {
        // The alert may delete itself, and this job with it, inside this call, so nothing may
        // follow it here.
        if (owner != nullptr)
            owner->tellFinished();
    }
};

AlertWithThread::AlertWithThread (juce::String t, AlertThreadJob::Job work, std::function<void()> onFinished)
    : AlertWithThread (std::move (t), std::make_unique<Job> (std::move (work), std::move (onFinished)))
{
}

// The base is initialised before the job member, so j is still valid when its progress is read.
// Moving the pointer doesn't move the job, and the reference stays good.
AlertWithThread::AlertWithThread (juce::String t, std::unique_ptr<Job> j)
    : AlertWithProgressBar (std::move (t), j->getDisplayedProgress()),
      job (std::move (j))
{
    job->owner = this;
}

AlertWithThread::~AlertWithThread()
{
    // Cleared first, so that a job which outlives this alert has no pointer back to it.
    job->owner = nullptr;

    // The bar reads the job's displayed progress until it is destroyed with this
    // alert; the abandoned job lives on until it has been joined, later.
    if (job->hasStarted() && ! job->hasFinished())
        AlertThreadJob::abandon (std::move (job));
}

AlertThreadJob& AlertWithThread::getJob() noexcept { return *job; }
double AlertWithThread::getDisplayedProgress() const noexcept { return job->getDisplayedProgress(); }

void AlertWithThread::start()
{
    const SafePointer<AlertWithThread> alive (this);
    // This walks the live list backwards, since a listener may remove itself or others while being
    // told. The index is checked again before use, and the job starts only after the listeners
    // have been told.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (alive == nullptr)
            return;
        if (i < listeners.size())
            listeners.getUnchecked (i)->alertStarted (this);
    }

    if (alive != nullptr)
        job->start();
}

void AlertWithThread::tellFinished()
{
    // Last registered first. The manager deletes this alert when told; whoever comes
    // after it is not told of an alert that no longer exists.
    const auto toTell = listeners;
    const SafePointer<AlertWithThread> alive (this);

    for (int i = toTell.size(); --i >= 0;)
    {
        if (alive == nullptr)
            return;
        // The loop runs over a copy, so the live list is asked whether an earlier listener has
        // removed this one meanwhile.
        if (listeners.contains (toTell.getUnchecked (i)))
            toTell.getUnchecked (i)->alertFinished (this);
    }
}

//==============================================================================
void AlertOverlayComponent::paint (juce::Graphics& g)
{
    // Converts 0..1 to a byte, with values outside limited: 0.4 gives 102. The cast below picks
    // the withAlpha overload that takes 0..255 instead of the one for 0..1.
    const auto alphaByte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) alphaByte));
}

void TranslucentOverlay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    // setOpacity changes the alpha of the current colour, so it has to come after setColour, which
    // would make it opaque again.
    g.setOpacity (alpha);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), cornerSize);
}
}
