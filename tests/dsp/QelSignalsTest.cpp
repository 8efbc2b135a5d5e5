/*
 * Checks which slots a signal calls, in what order and with which values, by letting the slots
 * append to one shared log that is then compared with the expected entries as a whole. A missing,
 * repeated or misplaced call therefore shows up as a different list. Tests connect members of
 * Receiver to a signal, end some connections by destroying an object on either side, and emit
 * again to see who is still called. The later tests do this from inside a running slot, through a
 * callback the test installs, so the emission has to cope with its own connections changing. The
 * log is declared ahead of the receivers because they keep a reference to it.
 */
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/signals/QelSignals.h"

namespace
{

using Log = std::vector<std::string>;

class Receiver : public QelSignals::Trackable
{
public:
    Receiver(Log& logIn, std::string nameIn) : log(logIn), name(std::move(nameIn)) {}

    void plain() { log.push_back(name); }
    void withValue(unsigned v) { log.push_back(name + ":" + std::to_string(v)); }
    void withSigned(int v) { log.push_back(name + ":" + std::to_string(v)); }
    void withPair(unsigned a, unsigned b) { log.push_back(name + ":" + std::to_string(a) + "," + std::to_string(b)); }
    void tagged(int tag, unsigned v) { log.push_back(name + ":" + std::to_string(tag) + "/" + std::to_string(v)); }
    void flagOnly(bool flag) const { log.push_back(name + (flag ? ":true" : ":false")); }
    // The entry is written before the parameter is overwritten. If two slots were handed the same
    // string object, the second would log "changed" instead of the emitted text.
    void mutateCopy(std::string text)
    {
        log.push_back(name + ":" + text);
        text = "changed";
    }

    // Runs during emission; what it does is set by the test.
    std::function<void()> onCall;
    // Logs first and touches no member once the callback returns, because the callback may destroy
    // this very receiver. Keep it that way when adding code here.
    void act()
    {
        log.push_back(name);
        if (onCall)
            onCall();
    }

private:
    // A reference, so a copied receiver writes to the same log as its original.
    Log& log;
    std::string name;
};

TEST(QelSignals, SlotsRunInConnectionOrderWithTheirBindings)
{
    Log log;
    Receiver a(log, "a"), b(log, "b"), c(log, "c");
    QelSignals::Signal<void(unsigned, unsigned)> signal;
    signal.connect(&Receiver::withPair, &a);
    signal.connect(&Receiver::plain, &b);     // fewer: both arguments dropped
    signal.connect(&Receiver::withSigned, &c); // fewer, unsigned received as int
    // The fixed 7 fills the first parameter and the placeholder picks the second emitted value, so
    // emitting 3 and 4 logs "a:7/4" and the 3 is dropped.
    signal.connect(&Receiver::tagged, &a, 7, std::placeholders::_2);
    signal.connect(&Receiver::flagOnly, &b, true); // emitted values dropped
    signal.connect(&Receiver::withPair, &a);        // same member twice: called twice

    signal.emit(3, 4);
    EXPECT_EQ(log, (Log{"a:3,4", "b", "c:3", "a:7/4", "b:true", "a:3,4"}));
}

TEST(QelSignals, ByValueArgumentIsFreshForEverySlot)
{
    Log log;
    Receiver a(log, "a"), b(log, "b");
    QelSignals::Signal<void(std::string)> signal;
    signal.connect(&Receiver::mutateCopy, &a);
    signal.connect(&Receiver::mutateCopy, &b);
    signal.emit("hello");
    EXPECT_EQ(log, (Log{"a:hello", "b:hello"}));

    log.clear();
    // Here the signal passes a reference, yet a slot that takes its string by value still works on
    // its own copy.
    QelSignals::Signal<void(const std::string&, bool)> byReference;
    byReference.connect(&Receiver::mutateCopy, &a);
    byReference.connect(&Receiver::flagOnly, &b, std::placeholders::_2);
    byReference.emit("name", false);
    EXPECT_EQ(log, (Log{"a:name", "b:false"}));
}

TEST(QelSignals, EmittingWithoutConnectionsDoesNothing)
{
    QelSignals::Signal<void(unsigned)> signal;
    signal.emit(1);
    Log log;
    {
        // The inner block ends the receiver before the next emission, so that emission meets a
        // signal whose only connection has expired.
        Receiver gone(log, "gone");
        signal.connect(&Receiver::withValue, &gone);
    }
    signal.emit(2);
    EXPECT_TRUE(log.empty());
}

TEST(QelSignals, ReceiverDestroyedFirstIsSkippedOnEverySignal)
{
    Log log;
    QelSignals::Signal<void()> first;
    QelSignals::Signal<void(unsigned)> second;
    Receiver kept(log, "kept");
    {
        // The short-lived receiver is connected ahead of the surviving one on both signals, so
        // skipping it must not stop the walk before the survivor is reached.
        Receiver gone(log, "gone");
        first.connect(&Receiver::plain, &gone);
        first.connect(&Receiver::plain, &kept);
        second.connect(&Receiver::withValue, &gone);
        second.connect(&Receiver::withValue, &kept);
    }
    first.emit();
    second.emit(5);
    EXPECT_EQ(log, (Log{"kept", "kept:5"}));
}

TEST(QelSignals, SignalDestroyedFirstLeavesReceiversSafe)
{
    Log log;
    auto receiver = std::make_unique<Receiver>(log, "r");
    {
        QelSignals::Signal<void()> signal;
        signal.connect(&Receiver::plain, receiver.get());
        // A second connection of the same pair leaves two expired records, not one, for the
        // receiver's destructor to deal with.
        signal.connect(&Receiver::plain, receiver.get());
        signal.emit();
    }
    receiver.reset(); // finds only expired connections
    EXPECT_EQ(log, (Log{"r", "r"}));
}

// A signal outliving its receivers (as a processor's outlives each editor) and
// a receiver outliving its signals keep no record of the connections that have
// ended: the heap in use stays flat however many come and go.
TEST(QelSignals, ConnectionsThatEndedLeaveNothingBehind)
{
#if defined(__GLIBC__)
    Log log;
    QelSignals::Signal<void()> kept;
    Receiver staying(log, "staying");
    kept.connect(&Receiver::plain, &staying);
    // Each round ends one connection from either side: a receiver dies while its signal lives on,
    // then a signal dies while its receiver lives on.
    const auto comeAndGo = [&](int times) {
        for (int i = 0; i < times; ++i)
        {
            {
                Receiver gone(log, "gone");
                kept.connect(&Receiver::plain, &gone);
            }
            QelSignals::Signal<void()> passing;
            passing.connect(&Receiver::plain, &staying);
        }
    };
    // A first batch lets containers and the allocator settle at their working size, so the first
    // reading does not count one-time growth.
    comeAndGo(100);
    const size_t before = mallinfo2().uordblks;
    comeAndGo(10000);
    const size_t after = mallinfo2().uordblks;
    // The second batch ends 20000 connections, so keeping even one byte for each would exceed the
    // 4096 bytes of slack. The slack is added to the earlier reading because the difference of two
    // unsigned values would wrap if the heap had shrunk.
    EXPECT_LE(after, before + 4096) << "bytes in use grew from " << before << " to " << after;
    kept.emit();
    EXPECT_EQ(log, (Log{"staying"}));
#else
    GTEST_SKIP() << "reads the heap in use through glibc";
#endif
}

// A slot changes the connections of the signal that is calling it. Each row
// names the receivers (in connection order) whose slots may still run, and what
// the first one does while it runs.
struct ChangeDuringEmission
{
    const char* name;
    // Gets the vector itself and resets entries without erasing them, so the indices of the other
    // receivers stay valid.
    std::function<void(std::vector<std::unique_ptr<Receiver>>&)> action;
    Log firstEmission;
    Log secondEmission;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages instead of a dump of the object.
void PrintTo(const ChangeDuringEmission& change, std::ostream* os)
{
    *os << change.name;
}

class QelSignalsDuringEmission : public ::testing::TestWithParam<ChangeDuringEmission>
{
};

TEST_P(QelSignalsDuringEmission, LeavesTheEmissionSafe)
{
    Log log;
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (const char* name : {"a", "b", "c", "d"})
        receivers.push_back(std::make_unique<Receiver>(log, name));
    QelSignals::Signal<void()> signal;
    for (auto& r : receivers)
        signal.connect(&Receiver::act, r.get());
    // b's slot is the one that acts; a second slot of b comes last.
    signal.connect(&Receiver::plain, receivers[1].get());
    // The action is stored in the test parameter and receives the vector as an argument. It can go
    // on resetting entries after b, and this wrapper with it, has been destroyed.
    receivers[1]->onCall = [&] { GetParam().action(receivers); };

    signal.emit();
    EXPECT_EQ(log, GetParam().firstEmission);
    log.clear();
    // Rows that destroy b leave a null pointer here. Where b survives, its callback is removed so
    // the second emission only shows the lasting effect of the first.
    if (receivers[1])
        receivers[1]->onCall = nullptr;
    signal.emit();
    EXPECT_EQ(log, GetParam().secondEmission);
}

// The connection order is a, b, c, d, b. Destroying b from its first slot also cancels its last
// one, giving a, b, c, d. Destroying a changes nothing in the running emission, since a has
// already been called, and shows only in the second. The final lambda turns row names into test
// names, so they must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, QelSignalsDuringEmission,
    ::testing::Values(
        ChangeDuringEmission{"DestroysItsOwnReceiver", [](auto& r) { r[1].reset(); },
                             {"a", "b", "c", "d"}, {"a", "c", "d"}},
        ChangeDuringEmission{"DestroysTheNextReceiver", [](auto& r) { r[2].reset(); },
                             {"a", "b", "d", "b"}, {"a", "b", "d", "b"}},
        ChangeDuringEmission{"DestroysItselfAndTheNextTwo",
                             [](auto& r) { r[1].reset(); r[2].reset(); r[3].reset(); },
                             {"a", "b"}, {"a"}},
        ChangeDuringEmission{"DestroysAnEarlierReceiver", [](auto& r) { r[0].reset(); },
                             {"a", "b", "c", "d", "b"}, {"b", "c", "d", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QelSignals, SlotConnectedDuringEmissionRunsInThatEmission)
{
    Log log;
    Receiver a(log, "a"), late(log, "late");
    QelSignals::Signal<void()> signal;
    signal.connect(&Receiver::act, &a);
    bool connected = false;
    // The exchange returns the old flag, so the connection is made on the first call only and
    // further calls of this slot would not add another.
    a.onCall = [&] {
        if (!std::exchange(connected, true))
            signal.connect(&Receiver::plain, &late);
    };
    signal.emit();
    EXPECT_EQ(log, (Log{"a", "late"}));
}

TEST(QelSignals, NestedEmissionWithDisconnectsUnwindsSafely)
{
    Log log;
    QelSignals::Signal<void()> signal;
    auto outer = std::make_unique<Receiver>(log, "outer");
    auto inner = std::make_unique<Receiver>(log, "inner");
    auto last = std::make_unique<Receiver>(log, "last");
    signal.connect(&Receiver::act, outer.get());
    signal.connect(&Receiver::act, inner.get());
    signal.connect(&Receiver::plain, last.get());
    bool nested = false;
    // The flag stops the recursion after one level. The nested emission logs "outer" and "inner";
    // when the outer one resumes, both remaining receivers are gone and it has nobody left to
    // call.
    outer->onCall = [&] {
        if (!std::exchange(nested, true))
            signal.emit(); // inner destroys last and itself inside the nested emission
    };
    // The lambda lives in inner: destroying inner must be the last thing it does.
    inner->onCall = [&] {
        last.reset();
        inner.reset();
    };
    signal.emit();
    EXPECT_EQ(log, (Log{"outer", "outer", "inner"}));
    log.clear();
    signal.emit();
    EXPECT_EQ(log, (Log{"outer"}));
}

// A button's signal relays into its owner's close request, and the slot of the
// close request destroys the owner together with the signal being emitted.
TEST(QelSignals, SlotThatDestroysTheEmittingSignalEndsTheEmission)
{
    Log log;
    // Held on the heap so that a slot can destroy it in the middle of its own emission. The
    // running callback belongs to the receiver, not to the signal, and so survives.
    auto signal = std::make_unique<QelSignals::Signal<void(unsigned)>>();
    Receiver closer(log, "closer"), after(log, "after");
    signal->connect(&Receiver::act, &closer);
    signal->connect(&Receiver::withValue, &after);
    closer.onCall = [&] { signal.reset(); };
    signal->emit(1);
    EXPECT_EQ(log, (Log{"closer"}));
}

TEST(QelSignals, ThrowingSlotStopsThatEmissionOnly)
{
    Log log;
    auto thrower = std::make_unique<Receiver>(log, "thrower");
    Receiver after(log, "after");
    QelSignals::Signal<void()> signal;
    signal.connect(&Receiver::act, thrower.get());
    signal.connect(&Receiver::plain, &after);
    // Resetting the receiver also destroys this lambda, so the throw that follows must not use
    // anything captured.
    thrower->onCall = [&] {
        thrower.reset(); // disconnected while the emission unwinds
        throw std::runtime_error("slot failed");
    };
    EXPECT_THROW(signal.emit(), std::runtime_error);
    EXPECT_EQ(log, (Log{"thrower"}));
    log.clear();
    signal.emit();
    EXPECT_EQ(log, (Log{"after"}));
}

TEST(QelSignals, CopiedReceiverHasNoConnectionsOfItsOwn)
{
    Log log;
    Receiver original(log, "original");
    QelSignals::Signal<void()> signal;
    signal.connect(&Receiver::plain, &original);
    {
        // Copied and destroyed before the emission. A copy that gained its own connection could
        // add an entry, and one that ended the original's connection would leave the log empty.
        Receiver copy(original);
    }
    signal.emit();
    EXPECT_EQ(log, (Log{"original"}));
}

} // namespace
