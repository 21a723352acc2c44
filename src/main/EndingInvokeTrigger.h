#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace Tessaro::main {

class Ending;
class MainLine;

// The ending's trigger volume: the line entering it begins the ending, sets the level
// complete and fires OnGameWin, unless its run is already over. Also plays the crown sound
// when the ending wins.
class EndingInvokeTrigger : public platform::Component {
public:
    platform::Ref<Tessaro::main::Ending> Ending;

    void onStart() override;
    void onTriggerEnter(const platform::Contact& other) override;
    // One sound for the crowns collected (the third for three or more), none without a
    // crown; each copy ends by itself.
    void playsound();

    static void describe(platform::Describer<EndingInvokeTrigger>& d);

private:
    platform::Ref<MainLine> line;
    platform::TemplateRef crowns1;
    platform::TemplateRef crowns2;
    platform::TemplateRef crowns3;
};

} // namespace Tessaro::main
