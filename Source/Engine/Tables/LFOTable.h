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

    // Replaces the keys and the table's attachment at once, the keys put in frame
    // order. A set of keys that does not make a usable table (see
    // isUsableKeyLayout; a null key, or one with fewer than two points) is
    // refused: the table stays as it was and false is returned.
    bool replaceKeys (std::vector<std::shared_ptr<LineSource>> newKeys, std::shared_ptr<const Attachment> own);

    bool renderFrame (float frequency, int frame, float* out) const noexcept override;

    LineSource* getLineKey (int index) const { return index >= 0 && index < (int) keySources.size() ? keySources[(size_t) index].get() : nullptr; }

    // A key kept alive for an editor's view: when a state restore on another thread
    // replaces the keys, a view still bound to an old key can neither reach freed
    // memory nor change the table (the table no longer listens to it). The view
    // drops it once it is rebuilt on the message thread. Null out of range.
    std::shared_ptr<LineSource> shareLineKey (int index) const;
    std::shared_ptr<SourceBase> shareKeySource (int index) const override { return shareLineKey (index); }

private:
    void fillPublished (float* destination, int frame) const override;

    std::vector<std::shared_ptr<LineSource>> keySources;
};
