/*
 * Opens the plug-in's editor twice: once without a window, to check its start-up size and write a
 * picture of it, and once as a titled desktop window that must show and close while messages are
 * pumped. In both tests the processor is declared before the editor, so it outlives it.
 */
#include "MessagePump.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

void installTolerantXErrorHandler();

TEST (Editor, OpensAtTheStartUpScaleOffscreenAndCloses)
{
    Tarnovex3AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1560);
    EXPECT_EQ (editor->getHeight(), 787);

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), 1560);

    const juce::File folder (TVX_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("editor.png");
    // A FileOutputStream writes on from the end of an existing file, so the picture of an earlier
    // run has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (snapshot, out);

    editor.reset();
}

TEST (Editor, OpensAsAWindowAndClosesCleanly)
{
    Tarnovex3AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    juce::Desktop::getInstance();
    installTolerantXErrorHandler();
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return editor->isShowing(); }));
    tvxtest::pumpMessagesFor (200);

    EXPECT_NE (editor->getPeer(), nullptr);
    editor->removeFromDesktop();
    editor.reset();
    tvxtest::pumpMessagesFor (100);
}
