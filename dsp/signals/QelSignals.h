#pragma once

// Synchronous signals and slots with lifetime tracking on both sides: whichever
// of signal and receiver dies first, the other is never called into afterwards.
// Nothing here locks; a signal and its receivers are used by one thread at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace QelSignals
{

// Placeholder N for the standard binder; connect() uses 1..k to forward the
// leading emitted arguments to a member that takes k of them.
template <int N>
struct ArgPlaceholder
{
};

} // namespace QelSignals

namespace std
{
template <int N>
struct is_placeholder<QelSignals::ArgPlaceholder<N>> : std::integral_constant<int, N>
{
};
} // namespace std

namespace QelSignals
{

class Trackable;

template <typename Signature, typename Collector>
class Signal;

namespace Lib
{

template <typename Result>
struct CollectorDefault;

// Produces nothing and never stops an emission.
template <>
struct CollectorDefault<void>
{
    using CollectorResult = void;
};

template <typename Collector, typename Signature>
struct CollectorInvocation;

template <typename Collector, typename... Args>
struct CollectorInvocation<Collector, void(Args...)>
{
protected:
    // Arguments reach here as lvalues, so a by-value parameter of the slot gets
    // a fresh copy for every slot and no slot sees what another did to its copy.
    static void invoke(const std::function<void(Args...)>& slot, Args&... args) { slot(args...); }
};

template <typename Signature>
struct SlotNode
{
    SlotNode* next = nullptr;
    SlotNode* prev = nullptr;
    std::function<Signature> slot;
    int32_t refCount = 1;
    // Head only: number of emissions of this ring in progress. While it is
    // non-zero no node is unlinked or freed, so an emission can always step on.
    int32_t emitDepth = 0;
    // Disconnected during an emission; unlinked once the outermost emission ends.
    bool removed = false;
    // Head only: the signal was destroyed during an emission; the outermost
    // emission frees the ring when it ends.
    bool orphaned = false;
};

template <typename Signature>
void releaseNode(SlotNode<Signature>* node)
{
    if (--node->refCount == 0)
        delete node;
}

template <typename Signature>
void unlinkNode(SlotNode<Signature>* node)
{
    node->slot = nullptr;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    releaseNode(node);
}

class ConnectionBase
{
public:
    virtual ~ConnectionBase() = default;
    virtual void disconnect() = 0;
};

template <typename Signature, typename Collector>
class Connection final : public ConnectionBase
{
public:
    Connection(SlotNode<Signature>** ringIn, SlotNode<Signature>* nodeIn) : ring(ringIn), node(nodeIn) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() override { disconnect(); }

    // False once disconnected: by its receiver's end, or its signal's.
    bool connected() const { return ring != nullptr; }

    void disconnect() override
    {
        if (ring == nullptr)
            return;
        SlotNode<Signature>* const head = *ring;
        ring = nullptr;
        if (head == nullptr || head->next == nullptr || head->next == head)
            return;
        SlotNode<Signature>* found = head->next;
        while (found != head && found != node)
            found = found->next;
        if (found == head || found->removed)
            return;
        if (head->emitDepth > 0)
        {
            // The emission may be inside this very slot, or stepping towards it:
            // mark it and let the emission unlink it when it is safe.
            found->removed = true;
            return;
        }
        unlinkNode(found);
    }

private:
    SlotNode<Signature>** ring;
    SlotNode<Signature>* node;
};

template <typename Member>
struct MemberArity;

template <typename R, typename C, typename... P>
struct MemberArity<R (C::*)(P...)> : std::integral_constant<std::size_t, sizeof...(P)>
{
};
template <typename R, typename C, typename... P>
struct MemberArity<R (C::*)(P...) const> : std::integral_constant<std::size_t, sizeof...(P)>
{
};
template <typename R, typename C, typename... P>
struct MemberArity<R (C::*)(P...) noexcept> : std::integral_constant<std::size_t, sizeof...(P)>
{
};
template <typename R, typename C, typename... P>
struct MemberArity<R (C::*)(P...) const noexcept> : std::integral_constant<std::size_t, sizeof...(P)>
{
};

template <typename Signature, typename Collector>
class ProtoSignal;

template <typename Collector, typename... Args>
class ProtoSignal<void(Args...), Collector> : protected CollectorInvocation<Collector, void(Args...)>
{
protected:
    using Node = SlotNode<void(Args...)>;

    ProtoSignal() = default;
    ProtoSignal(const ProtoSignal&) = delete;
    ProtoSignal& operator=(const ProtoSignal&) = delete;

    ~ProtoSignal()
    {
        if (ring == nullptr)
            return;
        if (ring->emitDepth > 0)
        {
            // A slot destroyed the signal that is calling it: later slots are
            // skipped and the emission frees the ring once it has stepped off it.
            ring->orphaned = true;
            for (Node* node = ring->next; node != ring; node = node->next)
                node->removed = true;
            return;
        }
        freeRing(ring);
    }

    static void freeRing(Node* head)
    {
        while (head->next != head)
            unlinkNode(head->next);
        // The head starts at 2 so that unlinking ordinary nodes never frees it:
        // drop that extra count, then release it like any node.
        --head->refCount;
        releaseNode(head);
    }

    Node* headNode()
    {
        if (ring == nullptr)
        {
            ring = new Node;
            ring->refCount = 2;
            ring->next = ring;
            ring->prev = ring;
        }
        return ring;
    }

    void emitToSlots(Args&... args)
    {
        Node* const head = ring;
        if (head == nullptr)
            return;
        EmissionScope scope(head);
        for (Node* node = head->next; node != head; node = node->next)
            if (!node->removed && node->slot)
                this->invoke(node->slot, args...);
    }

    Node* ring = nullptr;

private:
    // Keeps nodes in place for the whole emission (including one that throws)
    // and unlinks the ones disconnected meanwhile when the outermost one ends.
    class EmissionScope
    {
    public:
        explicit EmissionScope(Node* headIn) : head(headIn) { ++head->emitDepth; }
        EmissionScope(const EmissionScope&) = delete;
        EmissionScope& operator=(const EmissionScope&) = delete;
        ~EmissionScope()
        {
            if (--head->emitDepth > 0)
                return;
            for (Node* node = head->next; node != head;)
            {
                Node* const next = node->next;
                if (node->removed)
                    unlinkNode(node);
                node = next;
            }
            if (head->orphaned)
                freeRing(head);
        }

    private:
        Node* head;
    };
};

} // namespace Lib

// Base of every receiver. Copies start with no connections: the connections
// of the original call members of the original, not of the copy.
class Trackable
{
public:
    Trackable() = default;
    Trackable(const Trackable&) noexcept {}
    Trackable& operator=(const Trackable&) noexcept { return *this; }
    virtual ~Trackable();

private:
    template <typename, typename>
    friend class Signal;

    std::vector<std::weak_ptr<Lib::ConnectionBase>> connections;
};

template <typename Signature, typename Collector = Lib::CollectorDefault<void>>
class Signal;

template <typename Collector, typename... Args>
class Signal<void(Args...), Collector> : public Lib::ProtoSignal<void(Args...), Collector>
{
    using Base = Lib::ProtoSignal<void(Args...), Collector>;
    using Node = typename Base::Node;
    using ConnectionType = Lib::Connection<void(Args...), Collector>;

public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    virtual ~Signal()
    {
        // Disconnect explicitly: a connection somebody else still holds must not
        // keep pointing at the ring that the base destructor frees.
        for (auto it = connections.rbegin(); it != connections.rend(); ++it)
        {
            (*it)->disconnect();
            it->reset();
        }
    }

    // The slot calls member on receiver with the first k emitted arguments,
    // k being the member's parameter count; later arguments are dropped.
    template <typename Member, typename Receiver>
    void connect(Member member, Receiver* receiver)
    {
        constexpr std::size_t k = Lib::MemberArity<Member>::value;
        static_assert(k <= sizeof...(Args), "the member takes more parameters than the signal carries");
        connectCallable(receiver, bindLeading(member, receiver, std::make_index_sequence<k>{}));
    }

    // The slot calls member on receiver with the bound values, which may hold
    // std::placeholders to take emitted arguments at chosen positions.
    template <typename Member, typename Receiver, typename Bound0, typename... Bound>
    void connect(Member member, Receiver* receiver, Bound0&& bound0, Bound&&... bound)
    {
        connectCallable(receiver, std::bind(member, receiver, std::forward<Bound0>(bound0),
                                            std::forward<Bound>(bound)...));
    }

    void emit(Args... args) { this->emitToSlots(args...); }

private:
    template <typename Member, typename Receiver, std::size_t... I>
    static auto bindLeading(Member member, Receiver* receiver, std::index_sequence<I...>)
    {
        return std::bind(member, receiver, ArgPlaceholder<static_cast<int>(I) + 1>{}...);
    }

    template <typename Callable>
    void connectCallable(Trackable* receiver, Callable&& callable)
    {
        auto node = std::make_unique<Node>();
        node->slot = std::forward<Callable>(callable);
        Node* const head = this->headNode();
        auto connection = std::make_shared<ConnectionType>(&this->ring, node.get());

        Node* const linked = node.release();
        linked->prev = head->prev;
        linked->next = head;
        head->prev->next = linked;
        head->prev = linked;

        // The records of connections that have ended go first, so that a signal
        // outliving many receivers (an editor opened and closed again and again)
        // and a receiver outliving many signals keep only live ones.
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const std::shared_ptr<Lib::ConnectionBase>& c) {
                                             return !static_cast<const ConnectionType&>(*c).connected();
                                         }),
                          connections.end());
        auto& received = receiver->connections;
        received.erase(std::remove_if(received.begin(), received.end(),
                                      [](const std::weak_ptr<Lib::ConnectionBase>& c) { return c.expired(); }),
                       received.end());

        // Should an append run out of memory, the connection dies with this
        // scope and its destructor unlinks the node: no half-made connection stays.
        receiver->connections.push_back(connection);
        connections.push_back(std::move(connection));
    }

    std::vector<std::shared_ptr<Lib::ConnectionBase>> connections;
};

} // namespace QelSignals
