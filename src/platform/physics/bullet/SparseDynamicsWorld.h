#pragma once

// Private to the physics backend: never included by a public header.

#include <btBulletDynamicsCommon.h>

namespace platform {

// A Bullet dynamics world whose step costs only what moves. The stock world walks every
// collision object on each step (bounding boxes, islands, kinematic state), so a level of
// many static boxes would pay for all of them. Here static bodies are skipped: whoever moves
// one refreshes its bounding box at once. Bodies never sleep and there are no joints, so
// islands are not needed and all contacts are solved as one group.
class SparseDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    SparseDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                        btCollisionConfiguration* configuration);

    void updateAabbs() override;

protected:
    void saveKinematicState(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;

private:
    btAlignedObjectArray<btCollisionObject*> solverBodies_;
    btAlignedObjectArray<btPersistentManifold*> solverManifolds_;
};

} // namespace platform
