#include "TableStorage/TableState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    std::vector<LineSource::Point> pointsOf (const juce::ValueTree& tree)
    {
        std::vector<LineSource::Point> points;
        for (const auto& p : tree)
            points.push_back ({ (double) p.getProperty ("x"), (double) p.getProperty ("y"), (double) p.getProperty ("power") });
        return points;
    }

    bool samePoints (const std::vector<LineSource::Point>& a, const std::vector<LineSource::Point>& b)
    {
        return a.size() == b.size()
            && std::equal (a.begin(), a.end(), b.begin(), [] (const auto& p, const auto& q)
                           { return p.x == q.x && p.y == q.y && p.power == q.power; });
    }

    juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }
}

// A line key's edits made through the key land in its point tree once it has one,
// and render exactly as the same edits on a key that never had a tree.
TEST (TableState, LineKeyEditsAgreeWithAndWithoutItsTree)
{
    const struct { const char* name; std::function<void (LineSource&)> edit; } cases[] = {
        { "point added",         [] (LineSource& k) { k.addPoint (0.5f, 0.2f, 3.0f); } },
        { "point at an equal x", [] (LineSource& k) { k.addPoint (0.25f, 0.0f, -2.0f); } },
        { "moved",               [] (LineSource& k) { k.setPosition (40); } },
        { "ramp shape",          [] (LineSource& k) { k.setRampShape(); } },
        { "default shape",       [] (LineSource& k) { k.addPoint (0.6f, 0.1f, 0.0f); k.setDefaultShape(); } },
    };

    for (const auto& c : cases)
    {
        LineSource plain (10), kept (10);
        const auto tree = TableState::getLineTree (kept);

        c.edit (plain);
        c.edit (kept);

        EXPECT_EQ (std::memcmp (plain.getSamples(), kept.getSamples(), sizeof (float) * SourceBase::cycleLength), 0) << c.name;
        EXPECT_TRUE (samePoints (plain.getPoints(), kept.getPoints())) << c.name;
        EXPECT_TRUE (samePoints (pointsOf (tree), kept.getPoints())) << c.name;
        EXPECT_EQ ((int) tree.getProperty ("position"), kept.getPosition()) << c.name;
        EXPECT_EQ (kept.getPosition(), plain.getPosition()) << c.name;
    }
}

// The editor edits the tree: every change reaches the key, which renders and has its
// table publish new frames.
TEST (TableState, EditsOfALineTreeReachTheKeyAndItsTable)
{
    LFOTable table;
    auto* key = table.getLineKey (0);
    auto tree = TableState::getLineTree (*key);
    ASSERT_EQ (tree.getNumChildren(), 4);

    const struct { const char* name; std::function<void()> edit; } cases[] = {
        { "y moved",         [&] { tree.getChild (1).setProperty ("y", 0.9, nullptr); } },
        { "curve bent",      [&] { tree.getChild (1).setProperty ("power", 5.0, nullptr); } },
        { "point appended",  [&] { juce::ValueTree p ("Point"); p.setProperty ("x", 0.1, nullptr).setProperty ("y", 0.0, nullptr).setProperty ("power", 0.0, nullptr); tree.appendChild (p, nullptr); } },
        { "point removed",   [&] { tree.removeChild (2, nullptr); } },
    };

    for (const auto& c : cases)
    {
        const auto publications = table.getPublicationCount();
        std::array<float, SourceBase::cycleLength> before;
        std::copy_n (key->getSamples(), before.size(), before.begin());

        c.edit();

        EXPECT_TRUE (samePoints (pointsOf (tree), key->getPoints())) << c.name;
        EXPECT_GT (table.getPublicationCount(), publications) << c.name;
        EXPECT_NE (std::memcmp (before.data(), key->getSamples(), sizeof (before)), 0) << c.name;
    }

    // An appended point is put in order of x.
    for (int i = 1; i < tree.getNumChildren(); ++i)
        EXPECT_LE ((double) tree.getChild (i - 1).getProperty ("x"), (double) tree.getChild (i).getProperty ("x"));

    // A new position in the tree moves the key.
    tree.setProperty ("position", 7, nullptr);
    EXPECT_EQ (key->getPosition(), 7);
}

// A loaded LFO table gives back what it was given, properties it does not know and
// the stored types of its values included, point for point in order of x.
TEST (TableState, ALoadedLfoTableWritesBackWhatItRead)
{
    juce::ValueTree state ("Table");
    state.setProperty ("name", "Wobble", nullptr).setProperty ("interpolation-type", 1, nullptr);

    for (int position : { 0, 255 })
    {
        juce::ValueTree key ("LineSource");
        key.setProperty ("position", juce::String (position), nullptr).setProperty ("colour", "teal", nullptr);

        for (const auto& [x, y] : { std::pair { "0.0", 0.5 }, { "0.75", 0.0 }, { "0.25", 1.0 }, { "1.0", 0.5 } })
        {
            juce::ValueTree point ("Point");
            point.setProperty ("x", x, nullptr).setProperty ("y", y, nullptr).setProperty ("power", 0, nullptr);
            point.setProperty ("mark", position, nullptr);
            key.appendChild (point, nullptr);
        }
        state.appendChild (key, nullptr);
    }

    LFOTable table;
    ASSERT_TRUE (TableState::setState (table, state));

    // What the table keeps is the tree with each key's points sorted by x.
    auto expected = state.createCopy();
    for (auto key : expected)
        key.moveChild (2, 1, nullptr);

    const auto written = TableState::getState (table);
    EXPECT_TRUE (written.isEquivalentTo (expected));
    EXPECT_EQ (bytesOf (written), bytesOf (expected));
    EXPECT_EQ (table.getLineKey (1)->getPosition(), 255);
}
