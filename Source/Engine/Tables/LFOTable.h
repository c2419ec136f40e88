#pragma once

#include "LineSource.h"
#include "TableBase.h"

// The LFO shape table: keys are line drawings; frames are morphed sample by sample
// and rendered as -1..1.
class LFOTable : public TableBase
{
public:
    // A triangle at frame 0 and a rising ramp at frame 255.
    LFOTable();
    ~LFOTable() override;

    // A key moved past another is put back in frame order before the rebuild.
    void sourceChanged() override;

    int getType() const override { return lfoTableType; }
    SourceBase* getKeySource (int index) const override;
    std::vector<SourceBase*> getKeySources() const override;
    int getNumKeySources() const override { return (int) keySources.size(); }
    SourceBase* addKeySource (int position) override;
    juce::String getFileExtension() const override { return ".vkln"; }
    bool setState (const juce::ValueTree& tree) override;

    bool renderFrame (float frequency, int frame, float* out) const noexcept override;

    LineSource* getLineKey (int index) const { return index >= 0 && index < (int) keySources.size() ? keySources[(size_t) index].get() : nullptr; }

private:
    void fillPublished (float* destination, int frame) const override;

    std::vector<std::unique_ptr<LineSource>> keySources;
};
