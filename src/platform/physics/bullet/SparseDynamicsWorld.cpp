/*
 * Narrows Bullet's per-step passes to the non-static bodies, so static ones cost nothing in these
 * loops. Boxes and kinematic velocities are refreshed from that list, and all dynamic bodies are
 * then solved as one group instead of island by island.
 */
#include "platform/physics/bullet/SparseDynamicsWorld.h"

namespace platform {

SparseDynamicsWorld::SparseDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                         btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {}

// A static body's box is not refreshed here, so moving one needs its own box update.
void SparseDynamicsWorld::updateAabbs() {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        updateSingleAabb(m_nonStaticRigidBodies[i]);
    }
}

// Bullet derives a kinematic body's velocity from its displacement over the step: 0.1 units in
// 0.02 seconds gives 5 units per second.
void SparseDynamicsWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isKinematicObject()) {
            body->saveKinematicState(timeStep);
        }
    }
}

// Left empty because solveConstraints below reads no island tags.
void SparseDynamicsWorld::calculateSimulationIslands() {}

// The solver also applies gravity and forces (Bullet integrates velocities there), so it runs
// for every dynamic body on every step, with or without contacts.
void SparseDynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    // Resizing to zero keeps the array's memory, so later steps can refill it without allocating.
    solverBodies_.resize(0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isStaticOrKinematicObject()) {
            solverBodies_.push_back(body);
        }
    }
    // Leaving here also keeps &solverBodies_[0] below from indexing an empty array.
    if (solverBodies_.size() == 0) {
        return;
    }
    btDispatcher* dispatcher = getDispatcher();
    solverManifolds_.resize(0);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        // Pairs that only overlap boxes have no contact points, and needsResponse drops those that
        // must not push each other, such as triggers.
        if (manifold->getNumContacts() > 0 && dispatcher->needsResponse(manifold->getBody0(), manifold->getBody1())) {
            solverManifolds_.push_back(manifold);
        }
    }
    m_constraintSolver->prepareSolve(solverBodies_.size(), solverManifolds_.size());
    // The null pointer and zero after the manifolds mean that no joints are passed, so a
    // constraint added to this world would have no effect.
    m_constraintSolver->solveGroup(&solverBodies_[0], solverBodies_.size(),
                                   solverManifolds_.size() > 0 ? &solverManifolds_[0] : nullptr,
                                   solverManifolds_.size(), nullptr, 0, solverInfo, m_debugDrawer, dispatcher);
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

} // namespace platform
