#pragma once

#include <array>
#include <span>
#include <vector>

#include "Collections/RevivalAware.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"

namespace Tessaro::inGame {

// Switches a list of objects on, off or over when the line enters its volume; a revival at
// its bound target reverses each switch, every time it runs.
class SetActive : public Collections::RevivalAware {
public:
    struct SetObject {
        // Level data names them "auto", "active" and "unactive" (or 0, 1, 2); `auto` is a
        // C++ keyword, hence the trailing underscore in code.
        enum class t { auto_ = 0, active = 1, unactive = 2 };

        platform::Ref<platform::GameObject> Object;
        t setMode = t::auto_;

        static void describe(platform::Describer<SetObject>& d);
    };

    std::vector<SetObject> setObjects;
    bool Entered = false;

    // Acts for the line; while the line's Over is set, only when this object is also a
    // checkpoint or a crown's trigger.
    void onTriggerEnter(const platform::Contact& other) override;
    void RecoveryEnterValue() override;

    static void describe(platform::Describer<SetActive>& d);

private:
    bool sharesObjectWithRevivalPoint() const;
};

std::span<const platform::EnumName<SetActive::SetObject::t>> enumNames(SetActive::SetObject::t);

} // namespace Tessaro::inGame
