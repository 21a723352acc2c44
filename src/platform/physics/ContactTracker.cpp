/*
 * Turns the set of pairs touching after a step into reports by comparing it with the remembered
 * set. PhysicsWorld builds pairs with makePair and hands them to update after a step; endPairsOf
 * and forget take a body's pairs out between steps. The remembered set stays sorted by pairLess
 * and free of duplicates, which both set differences rely on.
 */
#include "platform/physics/ContactTracker.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace platform {
namespace {

// Keys are left out of the order. The trigger flag is part of it, so a solid pair turned trigger
// yields a CollisionEnd and then a TriggerEnter.
bool pairLess(const ContactTracker::Pair& a, const ContactTracker::Pair& b) {
    return std::tie(a.first.index, a.first.generation, a.second.index, a.second.generation, a.trigger) <
           std::tie(b.first.index, b.first.generation, b.second.index, b.second.generation, b.trigger);
}

bool samePair(const ContactTracker::Pair& a, const ContactTracker::Pair& b) {
    return !pairLess(a, b) && !pairLess(b, a);
}

ContactReport reportOf(const ContactTracker::Pair& pair, ContactEvent event) {
    return ContactReport{event, pair.first, pair.second, pair.firstKey, pair.secondKey};
}

bool involves(const ContactTracker::Pair& pair, BodyId body) {
    return pair.first == body || pair.second == body;
}

} // namespace

ContactTracker::Pair ContactTracker::makePair(BodyId a, std::uint64_t keyA, BodyId b, std::uint64_t keyB,
                                              bool trigger) {
    // Bodies in slots 5 and 2 give slot 2 as first, with the keys swapped along.
    if (b.index < a.index) {
        return Pair{b, a, keyB, keyA, trigger};
    }
    return Pair{a, b, keyA, keyB, trigger};
}

void ContactTracker::update(std::vector<Pair> touching, std::vector<ContactReport>& out) {
    std::sort(touching.begin(), touching.end(), pairLess);
    touching.erase(std::unique(touching.begin(), touching.end(), samePair), touching.end());

    std::vector<Pair> changed;
    // With old pairs {A, B} and new pairs {B, C}, A has ended here and C has begun below.
    std::set_difference(touching_.begin(), touching_.end(), touching.begin(), touching.end(),
                        std::back_inserter(changed), pairLess);
    for (const Pair& ended : changed) {
        if (!ended.trigger) {
            out.push_back(reportOf(ended, ContactEvent::CollisionEnd));
        }
    }
    changed.clear();
    std::set_difference(touching.begin(), touching.end(), touching_.begin(), touching_.end(),
                        std::back_inserter(changed), pairLess);
    for (const Pair& begun : changed) {
        out.push_back(reportOf(begun, begun.trigger ? ContactEvent::TriggerEnter : ContactEvent::CollisionBegin));
    }
    touching_ = std::move(touching);
}

void ContactTracker::endPairsOf(BodyId body, std::vector<ContactReport>& out) {
    for (const Pair& pair : touching_) {
        if (involves(pair, body) && !pair.trigger) {
            out.push_back(reportOf(pair, ContactEvent::CollisionEnd));
        }
    }
    forget(body);
}

void ContactTracker::forget(BodyId body) {
    // erase_if keeps the order of the rest, so the set stays sorted.
    std::erase_if(touching_, [body](const Pair& pair) { return involves(pair, body); });
}

} // namespace platform
