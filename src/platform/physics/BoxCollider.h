#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A box collider: SIZE is its edge lengths before the object's world scale.
class BoxCollider : public Collider {
public:
    static void describe(Describer<BoxCollider>& d);

    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

protected:
    BodyShape worldShape(Vec3 lossyScale) const override;

private:
    Vec3 size_ = Vec3::one();
};

} // namespace platform
