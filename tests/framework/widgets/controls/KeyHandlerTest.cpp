// QelKeyHandler: matched key-down and key-up calls, repeats, releases.

#include "framework/widgets/controls/QelKeyHandler.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

// Records the calls; the key state and the clock are the test's.
struct RecordingHandler : QelKeyHandler
{
    // The handler only keeps the pointer, so the component must outlive it; each test declares the
    // component first.
    explicit RecordingHandler(juce::Component* self_) : self(self_)
    {
        // Both hooks read this object's fields at call time, so a test moves time by assigning now
        // and holds a key by putting its code in down. They capture this, so a copy of the handler
        // would still read the fields of the first one.
        clock = [this] { return now; };
        keyIsDown = [this](int code) { return down.count(code) != 0; };
    }

    // Compares pointers only, so a child of self does not match, and a null origin is refused even
    // when self is null.
    bool isKeyHandlerFor(juce::Component* origin) override { return origin != nullptr && origin == self; }
    bool handleKeyDown(const KeyRecord& r) override
    {
        // Stored before the nested release, so downs has the call even when releaseAllKeys runs
        // while keyPressed is still on the stack.
        downs.push_back(r);
        if (releaseInsideDown)
            releaseAllKeys();
        return acceptDown;
    }
    bool handleKeyUp(const KeyRecord& r) override
    {
        // Stored before the throw, so ups counts a call that fails as well.
        ups.push_back(r);
        if (throwOnUp)
            throw std::runtime_error("TWLChecked: value not valid");
        return acceptUp;
    }

    juce::Component* self;
    int64_t now = 1000;
    // Empty by default, which makes every key read as already up: a test that leaves it empty gets
    // its key-ups from the next keyStateChanged(false).
    std::set<int> down;
    std::vector<KeyRecord> downs, ups;
    bool acceptDown = true, acceptUp = true, releaseInsideDown = false, throwOnUp = false;
};

const juce::KeyPress upKey(juce::KeyPress::upKey);
const juce::KeyPress leftKey(juce::KeyPress::leftKey);

} // namespace

TEST(QelKeyHandler, JuceKeyCodesAreTheOnesTheControlsUse)
{
    // The controls name their keys by JUCE's constants, which on Linux
    // stand for the codes another platform's key events carry.
    EXPECT_EQ(juce::KeyPress::tabKey, 9);
    EXPECT_EQ(juce::KeyPress::returnKey, 13);
    EXPECT_EQ(juce::KeyPress::escapeKey, 27);
}

TEST(QelKeyHandler, WithIgnoreRepeatsAutoRepeatsNeverReachHandleKeyDown)
{
    juce::Component self;
    RecordingHandler h(&self);
    h.ignoreRepeats = true;
    h.down = {upKey.getKeyCode()};
    EXPECT_TRUE(h.keyPressed(upKey, &self));
    // The clock moves on before the repeat, so the eventTime of 1000 checked below can only come
    // from the first press.
    h.now = 1030;
    EXPECT_TRUE(h.keyPressed(upKey, &self)) << "a swallowed repeat is consumed";
    EXPECT_TRUE(h.keyPressed(upKey, &self));
    ASSERT_EQ(h.downs.size(), 1u);
    EXPECT_FALSE(h.downs[0].repeat);
    EXPECT_EQ(h.downs[0].eventTime, 1000);
    EXPECT_EQ(h.downs[0].origin, &self);
}

TEST(QelKeyHandler, WithoutIgnoreRepeatsRepeatsAreMarkedAndTheReleaseComesOnce)
{
    juce::Component self;
    RecordingHandler h(&self);
    h.down = {upKey.getKeyCode()};
    EXPECT_TRUE(h.keyPressed(upKey, &self));
    // The second press moves the key's down time from 1000 to 1500, which the release at 1600 then
    // reports as downTime.
    h.now = 1500;
    EXPECT_TRUE(h.keyPressed(upKey, &self));
    ASSERT_EQ(h.downs.size(), 2u);
    EXPECT_FALSE(h.downs[0].repeat);
    EXPECT_TRUE(h.downs[1].repeat);
    EXPECT_FALSE(h.keyStateChanged(true, &self)) << "a key going down releases nothing";
    EXPECT_FALSE(h.keyStateChanged(false, &self)) << "still held";
    // keyStateChanged carries no key, so the handler asks keyIsDown about the held ones; emptying
    // the set is what lets the next call find the release.
    h.down.clear();
    h.now = 1600;
    EXPECT_TRUE(h.keyStateChanged(false, &self));
    ASSERT_EQ(h.ups.size(), 1u);
    EXPECT_EQ(h.ups[0].eventTime, 1600);
    EXPECT_EQ(h.ups[0].downTime, 1500) << "the last key-down, repeats included";
    // The first release removed the key from the held ones, so a second call has nothing to report
    // and returns false.
    EXPECT_FALSE(h.keyStateChanged(false, &self));
    EXPECT_EQ(h.ups.size(), 1u);
}

TEST(QelKeyHandler, AKeyWhoseKeyDownReturnedFalseGetsNoKeyUp)
{
    juce::Component self;
    RecordingHandler h(&self);
    // A refused key-down is not kept as held, so neither way of releasing, by state change or by
    // releaseAllKeys, has a key to report.
    h.acceptDown = false;
    EXPECT_FALSE(h.keyPressed(upKey, &self));
    EXPECT_EQ(h.heldKeyCount(), 0u);
    EXPECT_FALSE(h.keyStateChanged(false, &self));
    h.releaseAllKeys();
    EXPECT_TRUE(h.ups.empty());
}

TEST(QelKeyHandler, TwoKeysReleasedTogetherReportTheLowerCodeFirstAndAHandledOneEndsTheWalk)
{
    juce::Component self;
    RecordingHandler h(&self);
    const juce::KeyPress a('a'), b('b');
    // b goes down before a, so getting 'a' (97) ahead of 'b' (98) shows that the order follows the
    // key code and not the order of the presses.
    EXPECT_TRUE(h.keyPressed(b, &self));
    EXPECT_TRUE(h.keyPressed(a, &self));
    EXPECT_TRUE(h.keyStateChanged(false, &self));
    ASSERT_EQ(h.ups.size(), 1u) << "the first handled key-up ends the calls";
    EXPECT_EQ(h.ups[0].key.getKeyCode(), 'a');
    EXPECT_EQ(h.heldKeyCount(), 0u) << "the other key is dropped without a call";

    RecordingHandler h2(&self);
    // With every key-up refused the walk does not stop early: both keys are reported and the
    // result is false.
    h2.acceptUp = false;
    h2.keyPressed(b, &self);
    h2.keyPressed(a, &self);
    EXPECT_FALSE(h2.keyStateChanged(false, &self));
    ASSERT_EQ(h2.ups.size(), 2u);
    EXPECT_EQ(h2.ups[0].key.getKeyCode(), 'a');
    EXPECT_EQ(h2.ups[1].key.getKeyCode(), 'b');
}

TEST(QelKeyHandler, ReleaseAllKeysReportsEveryHeldKeyInCodeOrder)
{
    juce::Component self;
    RecordingHandler h(&self);
    // Both keys still read as down here, and releaseAllKeys reports them all the same, stamped
    // with the current clock.
    h.down = {upKey.getKeyCode(), leftKey.getKeyCode()};
    h.keyPressed(upKey, &self);
    h.keyPressed(leftKey, &self);
    h.now = 2000;
    h.releaseAllKeys();
    ASSERT_EQ(h.ups.size(), 2u);
    EXPECT_LT(h.ups[0].key.getKeyCode(), h.ups[1].key.getKeyCode());
    EXPECT_EQ(h.ups[0].eventTime, 2000);
    EXPECT_EQ(h.heldKeyCount(), 0u);
    EXPECT_FALSE(h.keyStateChanged(false, &self));
    EXPECT_EQ(h.ups.size(), 2u);
}

TEST(QelKeyHandler, FocusGainForgetsHeldKeysWithoutKeyUps)
{
    juce::Component self;
    RecordingHandler h(&self);
    h.keyPressed(upKey, &self);
    // Unlike releaseAllKeys, this drops the held keys without calling handleKeyUp.
    h.forgetHeldKeys();
    EXPECT_EQ(h.heldKeyCount(), 0u);
    EXPECT_TRUE(h.ups.empty());
}

TEST(QelKeyHandler, AKeyReleasedDuringItsOwnDispatchIsNotRecorded)
{
    juce::Component self;
    RecordingHandler h(&self);
    // handleKeyDown returns true after releasing everything, so recording the key on that result
    // alone would leave it held with no release to come.
    h.releaseInsideDown = true;
    EXPECT_TRUE(h.keyPressed(upKey, &self));
    EXPECT_EQ(h.heldKeyCount(), 0u);
}

TEST(QelKeyHandler, EventsFromAChildOrFromNothingAreNotHandled)
{
    juce::Component self, child;
    self.addChildComponent(child);
    RecordingHandler h(&self);
    EXPECT_FALSE(h.keyPressed(upKey, &child));
    EXPECT_FALSE(h.keyPressed(upKey, nullptr));
    EXPECT_TRUE(h.downs.empty());
    h.keyPressed(upKey, &self);
    // down is empty, so upKey reads as released; the origin check alone keeps the key held, and
    // the count stays 1.
    EXPECT_FALSE(h.keyStateChanged(false, &child));
    EXPECT_EQ(h.heldKeyCount(), 1u);
}

TEST(QelKeyHandler, AnExceptionInAHandlerStaysInsideTheCallback)
{
    juce::Component self;
    RecordingHandler h(&self);
    h.throwOnUp = true;
    h.keyPressed(upKey, &self);
    EXPECT_NO_THROW(EXPECT_FALSE(h.keyStateChanged(false, &self)));
    // Pressed again so that releaseAllKeys surely has a key whose key-up throws; the held count
    // must be 0 even then.
    h.keyPressed(upKey, &self);
    EXPECT_NO_THROW(h.releaseAllKeys());
    EXPECT_EQ(h.heldKeyCount(), 0u);
}
