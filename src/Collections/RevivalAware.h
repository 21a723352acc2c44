#pragma once

#include <vector>

#include "Collections/CheckPointTrigger.h"
#include "Collections/Crown.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Handle.h"
#include "platform/core/Ref.h"

namespace Tessaro::Collections {

// Base of every component that a revival puts back: whatever it changed after the last
// checkpoint or crown the line reached goes back when the line is revived there.
//
// A member joins by deriving from this, calling describeBinding in its describe and
// GetLastTarget() when it acts, and writing RecoveryEnterValue(); its own start step, if it
// has one, is start().
// The restore is added to the OnRevival hook of each target the fields name, once per
// target and never removed, so a revival at any target it was bound to puts it back once.
// It is added when the member binds, and at the start step for bindings level data gave:
// never on a frame tick, so a member the line has not reached costs nothing per frame.
// The hook holds the component weakly: a destroyed member is skipped.
class RevivalAware : public platform::Component {
public:
    platform::Ref<Crown> TargetCrown;
    platform::Ref<CheckPointTrigger> TargetCheckPoint;

    // Binds to the current revival target: the last reached crown when the line's
    // LasetCheckPointIsCrown is set, else the last reached checkpoint. Writes only the field
    // of that kind; with no such target reached it changes nothing.
    void GetLastTarget();
    // The restore, run through the bound targets' OnRevival.
    virtual void RecoveryEnterValue() = 0;

    // Registers the restore with the targets level data named, then runs start().
    void onStart() final;

protected:
    // The member's own start step.
    virtual void start() {}

    // The two fields and the restore, for the member's describe.
    template <class T> static void describeBinding(platform::Describer<T>& d) {
        d.template field<platform::Ref<Crown>>("TargetCrown", &T::TargetCrown)
            .template field<platform::Ref<CheckPointTrigger>>("TargetCheckPoint", &T::TargetCheckPoint)
            .method("RecoveryEnterValue", static_cast<void (T::*)()>(&T::RecoveryEnterValue));
    }

private:
    void registerWithTargets();
    // Adds the restore to TARGET's OnRevival unless it holds it already.
    void registerWith(RevivalTarget& target);

    // The targets whose OnRevival holds this component's restore.
    std::vector<platform::Handle> registeredWith_;
};

} // namespace Tessaro::Collections
