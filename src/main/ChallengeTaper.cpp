/*
 * Polls the tap input each frame until the marker is used and rates the horizontal distance to the
 * line. A tap that earns a rating goes to award, which spawns the effect, credits the line and
 * hides the marker; setting Done then ends the polling.
 */
#include "main/ChallengeTaper.h"

#include "main/MainLine.h"
#include "main/MarkerDistance.h"
#include "platform/scene/Instantiate.h"
#include "platform/core/World.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/ui/Text.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<ChallengeTaper> registration{"ChallengeTaper"};

} // namespace

std::optional<TapRating> rateTap(float distance) {
    if (distance < 0.9f) {
        return TapRating{"Perfect", 3, 0};
    }
    if (distance < 1.3f) {
        return TapRating{"Good", 2, 1};
    }
    if (distance < 1.8f) {
        return TapRating{"Bad", 1, 2};
    }
    return std::nullopt;
}

void ChallengeTaper::onStart() {
    mainLine = world().findComponent<MainLine>();
    MR = getComponent<platform::MeshRenderer>();
}

void ChallengeTaper::onUpdate() {
    if (Done) {
        return;
    }
    if (platform::MeshRenderer* renderer = MR.get()) {
        // Repeated on each frame while armed, so clearing Done is enough to bring a hidden marker
        // back.
        renderer->setEnabled(true);
    }
    MainLine* line = mainLine.get();
    if (!line || !input().tapped()) {
        return;
    }
    if (auto rating = rateTap(horizontalDistance(transform().position(), line->transform().position()))) {
        award(*line, *rating);
    }
}

void ChallengeTaper::award(MainLine& line, const TapRating& rating) {
    // A PlayEffect list that is too short costs only the effect; the points and the word are still
    // given.
    if (rating.effect < PlayEffect.size()) {
        platform::instantiateAt(world(), PlayEffect[rating.effect], transform().position());
    }
    line.ChallengeScore += rating.points;
    // The line refreshes its score text only in the tick of a started run, so the new points are
    // shown from here.
    line.showScore();
    if (platform::Text* returnText = line.gUIObjects.ReturnText.get()) {
        returnText->text = rating.word;
    }
    if (platform::MeshRenderer* renderer = MR.get()) {
        renderer->setEnabled(false);
    }
    Done = true;
}

void ChallengeTaper::describe(platform::Describer<ChallengeTaper>& d) {
    d.field("PlayEffect", &ChallengeTaper::PlayEffect).field("Done", &ChallengeTaper::Done);
}

} // namespace Tessaro::main
