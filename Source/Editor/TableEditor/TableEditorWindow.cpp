/*
 * Frames the table editor in a rounded window that can be dragged, resized and closed. The editor
 * keeps its design size and is scaled by a transform taken from the window's width, while the
 * controls around it are placed by hand to match. The size is read from the user settings at
 * construction and written back on each resize. The shadow is a separate component in the window's
 * parent, so it is rebuilt whenever that parent changes.
 */
#include "TableEditorWindow.h"

#include "PluginProcessor.h"
#include "Resources/EmbeddedResources.h"

namespace
{
    const char* closeCrossSvg()
    {
        int size = 0;
        const char* svg = EmbeddedResources::getResourceForFile ("close-no-circle.svg", size);
        // A missing resource gives an empty drawing, so the button is still built and works, only
        // without its cross.
        return svg != nullptr ? svg : "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 23 23\"/>";
    }

    const juce::Identifier widthId ("tableEditorWidth"), heightId ("tableEditorHeight");
}

//==============================================================================
void TableEditorWindow::Constrainer::applyBoundsToComponent (juce::Component& c, juce::Rectangle<int> b)
{
    // The window never leaves its parent and is never larger than it.
    if (auto* parent = c.getParentComponent())
    {
        // In a parent 1000 wide, a window 600 wide dragged to x = 500 is held at 400. One 1200
        // wide has only 0 as its range and is cut to 1000. Without a parent the bounds pass
        // unchanged.
        const int pw = parent->getWidth(), ph = parent->getHeight();
        const int w = juce::jmin (pw, b.getWidth()), h = juce::jmin (ph, b.getHeight());
        b = { juce::jlimit (0, juce::jmax (0, pw - b.getWidth()), b.getX()),
              juce::jlimit (0, juce::jmax (0, ph - b.getHeight()), b.getY()), w, h };
    }
    c.setBounds (b);
}

void TableEditorWindow::DraggableRegion::mouseDown (const juce::MouseEvent& e)
{
    // The events are converted to the window's coordinates because the window is what moves, not
    // this strip.
    if (auto* window = getParentComponent())
        dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void TableEditorWindow::DraggableRegion::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* window = getParentComponent())
        dragger.dragComponent (window, e.getEventRelativeTo (window), &constrainer);
}

TableEditorWindow::Shadow::Shadow (juce::Component* window) : ShadowImageComponent (window)
{
    setImagePlacement (juce::RectanglePlacement::stretchToFit);
}

void TableEditorWindow::Shadow::componentMovedOrResized (juce::Component& c, bool, bool)
{
    // The margin is 2% of the window's width on each side: 1000 wide gives 20, hence a shadow 1040
    // wide.
    const int m = (int) (0.02 * c.getWidth());
    setBounds (c.getX() - m, c.getY() - m, juce::jmax (0, c.getWidth() + 2 * m), juce::jmax (0, c.getHeight() + 2 * m));

    // The shadow is drawn once and scaled with the window afterwards.
    if (outlinePath.isEmpty() && getWidth() > 0 && getHeight() > 0)
    {
        // The outline path also serves as the mark that the image exists. Once it is filled, later
        // calls only change the bounds, and the stretched placement fits the image to them.
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        outlinePath.addRoundedRectangle ((float) m, (float) m, (float) juce::jmax (0, getWidth() - 2 * m),
                                         (float) juce::jmax (0, getHeight() - 2 * m), 12.0f);
        juce::Graphics g (shadowImage);
        shadow.drawForPath (g, outlinePath);
        setImage (shadowImage);
    }
}

//==============================================================================
TableEditorWindow::TableEditorWindow (juce::AudioProcessorValueTreeState& parameters)
    : closeButton (closeCrossSvg(), juce::Colour (closeColour), juce::Colour (closeColour), juce::Colour (closeColour)),
      background (TableEditorLayout::getImage (backgroundPath)),
      editor (parameters)
{
    setName ("TableEditorWindow");

    // A missing background keeps the usual design size, never a zero scale.
    if (background.isValid() && background.getWidth() > 0 && background.getHeight() > 0)
    {
        designWidth = background.getWidth();
        designHeight = background.getHeight();
    }

    // The settings are fetched only after this first layout, so the design size does not overwrite
    // the stored size before it is read.
    setSize (designWidth, designHeight);
    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    // These bounds stay fixed from here on; resizing the window changes only the editor's
    // transform, which scales the margin of 10 as well.
    editor.setBounds (10, 10, juce::jmax (0, designWidth - 20), juce::jmax (0, designHeight - 20));

    if (auto* processor = dynamic_cast<Tarnovex3AudioProcessor*> (&parameters.processor))
        userSettings = processor->getUserSettings();

    int width = -1, height = -1;
    if (userSettings != nullptr)
    {
        width = (int) userSettings->getProperty (widthId, -1);
        height = (int) userSettings->getProperty (heightId, -1);
    }
    // Sizes that are not positive count as never stored.
    if (width <= 0 || height <= 0)
    {
        // The default is three quarters of the design: a design width of 1600 opens at 1200.
        width = (int) (0.75 * designWidth);
        height = (int) (0.75 * designHeight);
    }
    setSize (width, height);

    addAndMakeVisible (editor);
    addAndMakeVisible (resizeCorner);
    addAndMakeVisible (dragStrip);
    closeButton.setName ("closeButton");
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { closeWindow(); };
    // The first setSize() laid out the controls before the editor had bounds. A stored size equal
    // to the design size triggers no further resize, so the layout is run once more.
    resized();
}

TableEditorWindow::~TableEditorWindow()
{
    // The shadow was built with a pointer to this window, so it goes first.
    shadow.reset();
}

void TableEditorWindow::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    // JUCE also calls this when something changes higher up the hierarchy; with the same direct
    // parent the shadow can stay.
    if (parent == shadowParent)
        return;
    shadowParent = parent;

    shadow.reset();

    if (parent == nullptr)
        return;

    auto atLeastOne = [] (int v) { return v < 1 ? 0 : v; };
    const int minW = atLeastOne ((int) (0.2 * designWidth)), minH = atLeastOne ((int) (0.2 * designHeight));
    // The upper limit never falls below the lower one: if the minimum is 320 and the parent is 300
    // wide, 97% would be 291, so 320 is used.
    constrainer.setSizeLimits (minW, minH, juce::jmax (minW, (int) (0.97 * parent->getWidth())),
                               juce::jmax (minH, (int) (0.97 * parent->getHeight())));

    shadow = std::make_unique<Shadow> (this);
    shadow->setVisible (isVisible());
    parent->addChildComponent (*shadow);
    // The shadow is a sibling, so it has to be placed directly behind the window.
    shadow->toBehind (this);
    shadow->setBounds (getX() - 20, getY() - 20, juce::jmax (0, getWidth() + 40), juce::jmax (0, getHeight() + 40));
}

void TableEditorWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (windowColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

void TableEditorWindow::resized()
{
    if (userSettings != nullptr)
    {
        userSettings->setProperty (widthId, getWidth(), nullptr);
        userSettings->setProperty (heightId, getHeight(), nullptr);
    }

    // The width alone sets the scale, since the fixed aspect ratio keeps the height in step while
    // resizing.
    const float s = (float) getWidth() / (float) designWidth;
    editor.setTransform (juce::AffineTransform::scale (s));

    // getBounds() ignores the transform, so the area the editor really covers is worked out here.
    // At a scale of 0.75 the sizes below become 30, 28 and 36, with fractions dropped.
    const auto r = editor.getBounds().toFloat().transformedBy (juce::AffineTransform::scale (s)).toNearestInt();
    const int c = (int) (40 * s), k = (int) (38 * s), t = (int) (49 * s);

    const int cornerW = juce::jmin (r.getWidth(), c), cornerH = juce::jmin (r.getHeight(), c);
    resizeCorner.setBounds (r.getRight() - cornerW, r.getBottom() - cornerH, cornerW, cornerH);

    // The height left above the resize corner caps the close button and the drag strip, so neither
    // overlaps the corner in a tiny window.
    const int h = r.getHeight() - cornerH;
    const int closeW = juce::jmin (r.getWidth(), k);
    closeButton.setBounds (r.getX(), r.getY(), closeW, juce::jmin (h, juce::jmin (t, k)));
    dragStrip.setBounds (r.getX() + closeW, r.getY(), r.getWidth() - closeW, juce::jmin (h, t));
}
