#pragma once

#include "GuiTestSupport.h"

#include "Editor/Tvx_GUI.h"
#include "PluginProcessor.h"

namespace tvxtest::gui
{
    // A processor and its instrument area at the design size, on a fresh data root
    // holding the built data archive; a test may put the area on the desktop.
    class InstrumentAreaTest : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            gui = std::make_unique<Tvx_GUI> (*processor, processor->getTreeState());
            gui->setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);
        }

        void TearDown() override
        {
            if (gui != nullptr && gui->isOnDesktop())
                gui->removeFromDesktop();
            gui.reset();
            processor.reset();
            tvxtest::pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_GUI> gui;
    };
}
