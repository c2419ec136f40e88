/*
 * Converts tables and their keys to value trees and back. setState checks the whole tree and
 * builds new keys before it hands them to the table, together with the tree itself as the table's
 * own state. getState goes the other way: it copies that own tree for its properties and fills in
 * the keys as they are now. Wave keys are written as a fresh base64 snapshot on request, while a
 * line key is tied to a live tree through LinePointTree, whose listener passes edits on to the
 * key.
 */
#include "TableState.h"

#include <cmath>
#include <cstring>

namespace
{
    const juce::Identifier positionId ("position");
    const juce::Identifier interpolationId ("interpolation-type");
    const juce::Identifier dataId ("data");
    const juce::Identifier waveKeyType ("WaveSource");
    const juce::Identifier lineKeyType ("LineSource");
    const juce::Identifier pointType ("Point");
    const juce::Identifier xId ("x");
    const juce::Identifier yId ("y");
    const juce::Identifier powerId ("power");

    // The table's own tree, carried by the engine's table for this layer.
    struct OwnState : TableBase::Attachment
    {
        explicit OwnState (juce::ValueTree t) : tree (std::move (t)) {}
        juce::ValueTree tree;
    };

    // Keeps a handle to the caller's node, not a copy, so later property changes on that node are
    // changes to the table's own tree. An invalid tree becomes a null attachment, which
    // getOwnState reports as an invalid tree again.
    std::shared_ptr<const TableBase::Attachment> ownStateOf (const juce::ValueTree& tree)
    {
        return tree.isValid() ? std::make_shared<OwnState> (tree) : nullptr;
    }

    // Used for sorting only: a NaN compares as neither less nor greater than anything and would
    // leave the order undefined, so it counts as 0 there.
    double readFinite (const juce::ValueTree& point, const juce::Identifier& id)
    {
        const double v = (double) point.getProperty (id, 0.0);
        return std::isfinite (v) ? v : 0.0;
    }

    juce::ValueTree pointTree (const LineSource::Point& p)
    {
        juce::ValueTree point (pointType);
        point.setProperty (xId, p.x, nullptr);
        point.setProperty (yId, p.y, nullptr);
        point.setProperty (powerId, p.power, nullptr);
        return point;
    }

    // Takes the children in tree order without sorting, so the tree must be in order by "x"
    // beforehand. A missing property reads as 0.
    std::vector<LineSource::Point> readPoints (const juce::ValueTree& tree)
    {
        std::vector<LineSource::Point> points;
        points.reserve ((size_t) tree.getNumChildren());

        for (const auto& p : tree)
            points.push_back ({ (double) p.getProperty (xId, 0.0), (double) p.getProperty (yId, 0.0),
                                (double) p.getProperty (powerId, 0.0) });
        return points;
    }

    // Stable, so points with equal "x" keep their order.
    void sortPoints (juce::ValueTree& tree)
    {
        struct Comparator
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                const double xa = readFinite (a, xId), xb = readFinite (b, xId);
                return xa < xb ? -1 : (xb < xa ? 1 : 0);
            }
        } comparator;

        tree.sort (comparator, nullptr, true);
    }

    // The line key's points kept as a tree: the key's store. The tree is what the
    // editor edits and what is saved, properties and all (a loaded key keeps
    // whatever its file held); every change to it is passed on to the key.
    class LinePointTree : public LineSource::PointStore,
                          private juce::ValueTree::Listener
    {
    public:
        // The constructor only starts listening and passes nothing to the key, so a key made from
        // a tree must be given its position and points separately. The key is held by plain
        // reference and must outlive this store.
        LinePointTree (LineSource& k, juce::ValueTree t) : key (k), tree (std::move (t))
        {
            tree.addListener (this);
        }

        ~LinePointTree() override { tree.removeListener (this); }

        const juce::ValueTree& getTree() const noexcept { return tree; }

        // The key is not called here: appending triggers valueTreeChildAdded, which sorts the
        // point into place and then passes the whole list on.
        void addPoint (const LineSource::Point& point) override
        {
            tree.appendChild (pointTree (point), nullptr);
        }

        // Each removal and each addition notifies the key by itself. Replacing 3 points with 2
        // hands it lists of 2, 1, 0, 1 and 2 points in turn, so the key's setPoints has to accept
        // an empty list and a single point.
        void replacePoints (const std::vector<LineSource::Point>& points) override
        {
            tree.removeAllChildren (nullptr);
            for (const auto& p : points)
                tree.appendChild (pointTree (p), nullptr);
        }

        void setPosition (int newPosition) override
        {
            // The property change reaches the key; an unchanged value still does, so
            // the table sees every explicit move.
            if (tree.hasProperty (positionId) && (int) tree.getProperty (positionId, -1) == newPosition)
                key.setPositionFromStore (newPosition);
            else
                tree.setProperty (positionId, newPosition, nullptr);
        }

    private:
        void pushPoints() { key.setPoints (readPoints (tree)); }

        // Only the position on the root node is a move of the key. Any other change, such as a
        // point's "x", "y" or "power", makes the key take the full list of points again.
        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
        {
            if (changed == tree && property == positionId)
                key.setPositionFromStore ((int) tree.getProperty (positionId, 0));
            else
                pushPoints();
        }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override
        {
            // Sorting has to come before the push so that the key receives the points in ascending
            // "x". A node added deeper, inside a point, does not affect the order.
            if (parent == tree)
                sortPoints (tree);

            pushPoints();
        }

        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { pushPoints(); }
        // The sort in valueTreeChildAdded arrives here and needs no action, because the push that
        // follows it there carries the new order.
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
        void valueTreeParentChanged (juce::ValueTree&) override {}

        LineSource& key;
        juce::ValueTree tree;
    };

    // A snapshot of the key's current position and points in their present order, used as the
    // starting tree for a key that has no store yet.
    juce::ValueTree treeOfPoints (const LineSource& key)
    {
        juce::ValueTree tree (lineKeyType);
        tree.setProperty (positionId, key.getPosition(), nullptr);

        for (const auto& p : key.getPoints())
            tree.appendChild (pointTree (p), nullptr);

        return tree;
    }

    juce::ValueTree waveKeyState (const WaveSource& key)
    {
        juce::ValueTree tree (waveKeyType);
        tree.setProperty (positionId, key.getPosition(), nullptr);

        // The block is stored little-endian whatever the machine.
        std::array<uint8_t, WaveSource::dataBytes> bytes {};
        const auto* samples = key.getSamples();

        for (int i = 0; i < WaveSource::blockLength; ++i)
        {
            uint32_t bits;
            // memcpy takes the float's bit pattern unchanged. For example 1.0f is 0x3F800000 and
            // is stored as the bytes 00 00 80 3F, lowest byte first.
            std::memcpy (&bits, samples + i, 4);
            bytes[(size_t) (i * 4 + 0)] = (uint8_t) (bits & 0xFF);
            bytes[(size_t) (i * 4 + 1)] = (uint8_t) ((bits >> 8) & 0xFF);
            bytes[(size_t) (i * 4 + 2)] = (uint8_t) ((bits >> 16) & 0xFF);
            bytes[(size_t) (i * 4 + 3)] = (uint8_t) ((bits >> 24) & 0xFF);
        }

        tree.setProperty (dataId, juce::Base64::toBase64 (bytes.data(), bytes.size()), nullptr);
        return tree;
    }

    // A drawable key: a "LineSource" of at least two "Point"s (one point renders
    // nothing, and the key would keep whatever it held before) whose coordinates
    // and curves are finite numbers.
    bool isUsableLineKey (const juce::ValueTree& key)
    {
        if (! key.hasType (lineKeyType) || key.getNumChildren() < 2)
            return false;

        for (const auto& point : key)
        {
            if (! point.hasType (pointType))
                return false;

            for (const auto* id : { "x", "y", "power" })
            {
                const auto& value = point.getProperty (id);
                // A missing property passes because readPoints takes it as 0. Other values are
                // judged by the number they convert to.
                if (! value.isVoid() && ! std::isfinite ((double) value))
                    return false;
            }
        }

        return true;
    }

    // Both limits are inclusive, and an invalid tree is refused as well.
    bool hasUsableKeyCount (const juce::ValueTree& tree)
    {
        return tree.isValid() && tree.getNumChildren() >= TableBase::minimumKeys
            && tree.getNumChildren() <= TableBase::maximumKeys;
    }

    bool setWavetableState (Wavetable& table, const juce::ValueTree& tree)
    {
        if (! hasUsableKeyCount (tree))
            return false;

        // The keys are collected outside the table, so one bad child refuses the whole tree and
        // leaves the table as it was.
        std::vector<std::shared_ptr<WaveSource>> keys;
        keys.reserve ((size_t) tree.getNumChildren());

        for (const auto& child : tree)
        {
            std::array<float, WaveSource::blockLength> block;
            int position = 0;

            // The block is uninitialised until decodeWaveKey succeeds; on failure the function
            // returns before anything reads it.
            if (! child.hasType (waveKeyType) || ! TableState::decodeWaveKey (child, position, &block))
                return false;

            auto key = std::make_shared<WaveSource>();
            key->setPositionQuietly (position);
            key->setBlock (block);
            keys.push_back (std::move (key));
        }

        return table.replaceKeys (std::move (keys), (int) tree.getProperty (interpolationId, 0), ownStateOf (tree));
    }

    bool setLfoTableState (LFOTable& table, const juce::ValueTree& tree)
    {
        if (! hasUsableKeyCount (tree))
            return false;

        // All children are checked before any key is built. A position must be of a kind that
        // converts to a number; a missing one takes the default 0 and passes, while an array or an
        // object is refused.
        for (const auto& child : tree)
        {
            const auto p = child.getProperty (positionId, 0);
            if (! (p.isInt() || p.isInt64() || p.isDouble() || p.isString() || p.isBool()))
                return false;

            if (! isUsableLineKey (child))
                return false;
        }

        std::vector<std::shared_ptr<LineSource>> keys;
        keys.reserve ((size_t) tree.getNumChildren());

        for (const auto& child : tree)
        {
            // The key gets its own copy because its store will sort and edit it. The caller's tree
            // stays untouched and is kept as the table's own state.
            auto points = child.createCopy();
            sortPoints (points);

            auto key = std::make_shared<LineSource>();
            // Position and points are set directly since LinePointTree passes on only later
            // changes. The tree is sorted already, so the store starts out in agreement with the
            // key.
            key->setPositionFromStore ((int) points.getProperty (positionId, 0));
            key->setPoints (readPoints (points));
            key->attachStore (std::make_shared<LinePointTree> (*key, points));
            keys.push_back (std::move (key));
        }

        return table.replaceKeys (std::move (keys), ownStateOf (tree));
    }
}

namespace TableState
{
    // The table's class decides how the tree is read. A wavetable refuses "LineSource" children
    // and an LFO table refuses "WaveSource" ones, and false means the tree was not taken.
    bool setState (TableBase& table, const juce::ValueTree& tree)
    {
        if (auto* wavetable = dynamic_cast<Wavetable*> (&table))
            return setWavetableState (*wavetable, tree);

        if (auto* lfoTable = dynamic_cast<LFOTable*> (&table))
            return setLfoTableState (*lfoTable, tree);

        return false;
    }

    juce::ValueTree getState (const TableBase& table)
    {
        // Held to the end, so the own tree, the interpolation type and the keys are all read under
        // one lock.
        const juce::ScopedLock sl (table.getWriterLock());

        // A table that was never given a state still saves its keys: without a tree
        // here its place in "wavetable_data" would vanish and the next table's state
        // would be restored into it.
        const auto own = getOwnState (table);
        auto state = own.isValid() ? own.createCopy() : juce::ValueTree ("Table");
        // The own tree contributes its properties, such as "name" or "notes". Its children date
        // from when it was set, so they are dropped and the current keys are added below.
        state.removeAllChildren (nullptr);
        state.setProperty (interpolationId, table.getInterpolationType(), nullptr);

        // A line key's tree is the live one its store listens to. Appending a copy leaves that
        // tree outside the state and keeps later edits out of what was saved.
        for (auto* key : table.getKeySources())
            state.appendChild (getKeyState (*key).createCopy(), nullptr);

        return state;
    }

    // The returned handle refers to the table's own node, so setting a property on it changes the
    // table's state. Callers wanting an independent tree must copy it.
    juce::ValueTree getOwnState (const TableBase& table)
    {
        const auto attachment = table.getAttachment();
        const auto* own = dynamic_cast<const OwnState*> (attachment.get());
        return own != nullptr ? own->tree : juce::ValueTree();
    }

    // Replaces the attachment only and leaves the keys alone; an invalid tree removes the table's
    // own state.
    void setOwnState (TableBase& table, const juce::ValueTree& tree)
    {
        table.setAttachment (ownStateOf (tree));
    }

    // A table is identified only by its place among the children, so child i must be table i for
    // restoreWavetableData to match them up again.
    juce::ValueTree createWavetableData (const TableSet& tables)
    {
        juce::ValueTree data ("wavetable_data");

        for (int i = 0; i < TableSet::numTables; ++i)
            data.appendChild (getState (*tables.getTable (i)), nullptr);

        return data;
    }

    int restoreWavetableData (TableSet& tables, const juce::ValueTree& data)
    {
        int restored = 0;

        // Surplus children are ignored, and tables without a child keep what they hold. A refused
        // child does not stop the rest: if child 0 is refused and child 1 is taken, the result is
        // 1.
        for (int i = 0; i < juce::jmin (TableSet::numTables, data.getNumChildren()); ++i)
            if (setState (*tables.getTable (i), data.getChild (i)))
                ++restored;

        return restored;
    }

    // The two kinds behave differently: editing the tree of a line key changes the key, while the
    // tree of a wave key is a new snapshot that reaches a key only through setWaveKeyState.
    juce::ValueTree getKeyState (SourceBase& key)
    {
        if (auto* line = dynamic_cast<LineSource*> (&key))
            return getLineTree (*line);

        if (auto* wave = dynamic_cast<WaveSource*> (&key))
            return waveKeyState (*wave);

        return {};
    }

    // Passing null for the block only checks the data and reads the position. On failure neither
    // output is written.
    bool decodeWaveKey (const juce::ValueTree& tree, int& positionOut,
                        std::array<float, WaveSource::blockLength>* block)
    {
        const auto text = tree.getProperty (dataId).toString();

        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64 (decoded, text))
            return false;

        const auto size = decoded.getDataSize();
        if (size < (size_t) WaveSource::minimumDataBytes || size > (size_t) WaveSource::dataBytes)
            return false;

        positionOut = (int) tree.getProperty (positionId, 0);

        if (block != nullptr)
        {
            // Data shorter than a full block is accepted down to the minimum, and the samples it
            // does not cover stay 0.
            block->fill (0.0f);
            const auto* bytes = static_cast<const uint8_t*> (decoded.getData());
            // Rounds down, so 4n + 2 bytes give n samples and the last two bytes are ignored.
            const int count = (int) (size / 4);

            for (int i = 0; i < count; ++i)
            {
                // Each byte is widened to unsigned before shifting, as a byte of 0x80 or more
                // shifted by 24 would not fit a signed int. The bytes 00 00 80 3F give 0x3F800000,
                // which is 1.0f.
                const uint32_t bits = (uint32_t) bytes[i * 4]
                                    | ((uint32_t) bytes[i * 4 + 1] << 8)
                                    | ((uint32_t) bytes[i * 4 + 2] << 16)
                                    | ((uint32_t) bytes[i * 4 + 3] << 24);
                float value;
                std::memcpy (&value, &bits, 4);

                // A stored NaN or infinity would poison every frame morphed from it.
                (*block)[(size_t) i] = std::isfinite (value) ? value : 0.0f;
            }
        }

        return true;
    }

    bool setWaveKeyState (WaveSource& key, const juce::ValueTree& tree)
    {
        std::array<float, WaveSource::blockLength> block;
        int position = 0;

        // Decoding into a local block first means that a tree which cannot be read leaves the key
        // unchanged.
        if (! decodeWaveKey (tree, position, &block))
            return false;

        key.setPositionQuietly (position);
        key.setBlock (block);
        return true;
    }

    // Returns the live tree, not a copy: adding, removing or changing points in it reaches the key
    // through the store's listener.
    juce::ValueTree getLineTree (LineSource& key)
    {
        if (auto* store = dynamic_cast<LinePointTree*> (key.getStore().get()))
            return store->getTree();

        // Made from the key's own points the first time any writer asks; when two
        // ask at once the first store given is the one both get.
        const auto used = key.attachStore (std::make_shared<LinePointTree> (key, treeOfPoints (key)));
        // Works on the store that attachStore returned rather than the one offered, since only the
        // tree of the store in use is the one the key's own edits go to.
        auto* store = dynamic_cast<LinePointTree*> (used.get());
        return store != nullptr ? store->getTree() : juce::ValueTree();
    }
}
