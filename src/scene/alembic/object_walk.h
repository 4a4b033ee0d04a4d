// Depth-first pre-order walk over an archive's objects, children in index order.
//
// The walk keeps its own stack instead of recursing: archives come from other people, and a deeply
// nested hostile file must not exhaust the thread's stack.
#pragma once

#include <utility>
#include <vector>

#include "abc/archive.h"

enum class WalkStep {
    Descend,       // visit the object's children next
    SkipChildren,  // go on with the object's next sibling
    Stop,          // end the whole walk
};

// Calls visit(object, state) for every object reached from `top`. `state` arrives as a copy of the
// parent's state (`rootState` for the top object); what visit leaves in it is handed to the
// object's children. A child the archive cannot open goes to unreadable(error), and the walk goes on
// with its next sibling. Other exceptions from the archive or from visit propagate.
template <typename State, typename Visit, typename Unreadable>
void walkObjects(const abc::Object& top, State rootState, Visit&& visit, Unreadable&& unreadable) {
    struct Frame {
        abc::Object object;
        State state;
        size_t nextChild;
        size_t numChildren;
    };
    std::vector<Frame> stack;
    auto enter = [&](const abc::Object& object, State state) {
        const WalkStep step = visit(object, state);
        if (step == WalkStep::Descend) {
            const size_t numChildren = object.numChildren();
            stack.push_back(Frame{object, std::move(state), 0, numChildren});
        }
        return step != WalkStep::Stop;
    };
    if (!enter(top, std::move(rootState))) return;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextChild >= frame.numChildren) {
            stack.pop_back();
            continue;
        }
        abc::Object child;
        try {
            child = frame.object.child(frame.nextChild++);
        } catch (const abc::Error& error) {
            unreadable(error);
            continue;
        }
        State childState = frame.state;  // copied before `enter` may grow the stack
        if (!enter(child, std::move(childState))) return;
    }
}

// The same walk, ending with the exception when a child cannot be opened.
template <typename State, typename Visit>
void walkObjects(const abc::Object& top, State rootState, Visit&& visit) {
    walkObjects(top, std::move(rootState), std::forward<Visit>(visit), [](const abc::Error&) { throw; });
}
