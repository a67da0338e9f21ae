/*
 * Every template follows one path: it resolves a handle through EntityRegistry<Kind>, takes the
 * entity's Transform, and makes a single Transform call. The fn argument, which the exported
 * wrappers fill with __func__, goes to every resolution, so a bad handle is reported under the
 * exported function's name. Scalar queries return the float converted by floatResult, and matrix
 * and vector queries go through math::storeOptionalResult. A kind can only use these templates
 * where its EntityRegistry specialisation is visible.
 */
#pragma once
// The movement and query commands shared by cameras, objects and limbs. One generic
// implementation serves every kind; TAVRO_ENTITY_TRANSFORM_COMMANDS defines a kind's
// exported functions and TAVRO_ENTITY_TRANSFORM_TABLE lists them for the command table,
// so each command's name, types and function are written once for all kinds.
#include <cstdint>
#include <memory>

#include "host/values.hpp"
#include "math/math_handles.hpp"
#include "scene/entity3d.hpp"

namespace tavro::host::entityCommands {

// How a kind's handles are resolved; specialised next to each kind's commands.
template <class Kind> struct EntityRegistry;

// Returns a reference owned by the registry. What happens on an unknown handle is up to resolve,
// which receives fn for its report.
template <class Kind> Kind& entity(std::uint32_t handle, const char* fn) {
    return EntityRegistry<Kind>::get().resolve(handle, fn);
}
// Gives a shared owner rather than a reference. Glue needs this because setParent takes a
// std::shared_ptr.
template <class Kind> std::shared_ptr<Kind> sharedEntity(std::uint32_t handle, const char* fn) {
    return EntityRegistry<Kind>::get().resolveShared(handle, fn);
}
// Every command below reaches its Transform through this helper, so handle checking happens in one
// place.
template <class Kind> Transform& transformOf(std::uint32_t handle, const char* fn) {
    return entity<Kind>(handle, fn).transform();
}

// Replaces the position outright. Compare applyPosition, which adds to the current one.
template <class K> void setPosition(std::uint32_t h, float x, float y, float z, const char* fn) {
    transformOf<K>(h, fn).setPosition(x, y, z);
}
// Adds the deltas to the current position component by component. For example, (1, 2, 3) plus
// (0.5, 0, -1) becomes (1.5, 2, 2).
template <class K> void applyPosition(std::uint32_t h, float dx, float dy, float dz, const char* fn) {
    // Held as a reference, so the three reads below and the write all act on the same transform,
    // and the handle is resolved only once.
    Transform& t = transformOf<K>(h, fn);
    t.setPosition(t.position().x + dx, t.position().y + dy, t.position().z + dz);
}
// Sets absolute angles through setRotation. The angle queries read them back through angle().
template <class K> void setAngle(std::uint32_t h, float x, float y, float z, const char* fn) {
    transformOf<K>(h, fn).setRotation(x, y, z);
}
// Unlike applyPosition, the relative rotation is handed whole to Transform::applyRotation rather
// than being summed here.
template <class K> void applyAngle(std::uint32_t h, float dx, float dy, float dz, const char* fn) {
    transformOf<K>(h, fn).applyRotation(dx, dy, dz);
}
// The scale commands and their table entries are generated only for objects and limbs, but the
// template itself accepts any kind.
template <class K> void setScale(std::uint32_t h, float x, float y, float z, const char* fn) {
    transformOf<K>(h, fn).setScale(x, y, z);
}
// Movement is along one of the transform's own directions. The macros get Down and Left by
// negating the amount for Up and Right, so Move Down 2 is moveAlong(Up, -2).
template <class K> void move(std::uint32_t h, Direction d, float amount, const char* fn) {
    transformOf<K>(h, fn).moveAlong(d, amount);
}
// The macros map Turn to LocalAxis::Y, Pitch to X and Roll to Z. Turn Left, Pitch Up and Roll
// Right pass the negated angle, so Turn Left 30 is rotateLocal(Y, -30).
template <class K> void rotate(std::uint32_t h, LocalAxis axis, float degrees, const char* fn) {
    transformOf<K>(h, fn).rotateLocal(axis, degrees);
}
// Points the transform at a world point given as three floats; there is no handle form.
template <class K> void lookAt(std::uint32_t h, float x, float y, float z, const char* fn) {
    transformOf<K>(h, fn).lookAt(x, y, z);
}
// parts is passed as given. The macros' one-argument Fix Pivot overload supplies
// pivotPart::Rotation. Because the two overloads share a name, their table entries use
// TAVRO_COMMAND_OVERLOAD with the exact function type, since an overloaded function's address
// cannot be taken without one.
template <class K> void fixPivot(std::uint32_t h, std::uint32_t parts, const char* fn) {
    transformOf<K>(h, fn).fixPivot(parts);
}
// Target and source may be different kinds, for example a camera copying an object. Both are
// resolved with the same fn.
template <class Target, class Source> void copyOrientation(std::uint32_t target, std::uint32_t source, const char* fn) {
    // The target is resolved before the source, so when both handles are bad the target's error is
    // the one reported.
    Transform& t = transformOf<Target>(target, fn);
    // When target and source are the same entity, the transform copies from itself.
    t.copyOrientation(transformOf<Source>(source, fn));
}
// The child may be any kind with a Transform, and the parent any kind with a registry. The pair
// macros generate one glue command for each Noun/OtherNoun combination.
template <class Child, class Parent> void glue(std::uint32_t child, std::uint32_t parent, const char* fn) {
    // The child is resolved first, so an invalid child is reported before the parent is looked up.
    Transform& t = transformOf<Child>(child, fn);
    // The parent is passed as a shared owner, not a reference. setParent also receives fn for its
    // own reporting.
    t.setParent(sharedEntity<Parent>(parent, fn), fn);
}
// Unglue reuses setParent with nullptr rather than a separate detach call.
template <class K> void unglue(std::uint32_t h, const char* fn) { transformOf<K>(h, fn).setParent(nullptr, fn); }

// axis indexes position() directly. The macros pass only 0, 1 and 2 for X, Y and Z, and
// floatResult converts the float into the std::uint32_t the command returns.
template <class K> std::uint32_t position(std::uint32_t h, int axis, const char* fn) {
    return floatResult(transformOf<K>(h, fn).position()[axis]);
}
// Reads angle() with the same axis indexing as position. The values are whatever setRotation and
// the rotation commands left behind.
template <class K> std::uint32_t angle(std::uint32_t h, int axis, const char* fn) {
    return floatResult(transformOf<K>(h, fn).angle()[axis]);
}
// Used by the Get Scale X/Y/Z functions that TAVRO_ENTITY_SCALE_COMMANDS defines.
template <class K> std::uint32_t scale(std::uint32_t h, int axis, const char* fn) {
    return floatResult(transformOf<K>(h, fn).scale()[axis]);
}
// Returns one component of the direction vector d, converted by floatResult like the other scalar
// queries.
template <class K> std::uint32_t directionComponent(std::uint32_t h, Direction d, int axis, const char* fn) {
    return floatResult(transformOf<K>(h, fn).direction(d)[axis]);
}
// Into the given matrix, or into a new temporary one when `result` is 0.
template <class K> std::uint32_t worldMatrix(std::uint32_t h, std::uint32_t result, const char* fn) {
    // The macros' one-argument World Matrix overload passes 0 for result. The two-argument form
    // passes the caller's matrix handle through unchanged.
    return math::storeOptionalResult(transformOf<K>(h, fn).getWorldMatrix(), result, fn);
}
// This follows the same result-handle rule as worldMatrix. Forward, Up and Right each get a
// one-argument and a two-argument exported overload.
template <class K> std::uint32_t direction(std::uint32_t h, Direction d, std::uint32_t result, const char* fn) {
    return math::storeOptionalResult(transformOf<K>(h, fn).direction(d), result, fn);
}

}  // namespace tavro::host::entityCommands

// Exported functions of one kind: Noun is the kind's word in export names (Object, Limb,
// Camera).
#define TAVRO_ENTITY_TRANSFORM_COMMANDS(Kind, Noun)                                                                  \
    void tavroSet##Noun##Position(std::uint32_t h, float x, float y, float z) {                                      \
        entityCommands::setPosition<Kind>(h, x, y, z, __func__);                                                     \
    }                                                                                                                \
    void tavroApply##Noun##Position(std::uint32_t h, float x, float y, float z) {                                    \
        entityCommands::applyPosition<Kind>(h, x, y, z, __func__);                                                   \
    }                                                                                                                \
    void tavroSet##Noun##Angle(std::uint32_t h, float x, float y, float z) {                                         \
        entityCommands::setAngle<Kind>(h, x, y, z, __func__);                                                        \
    }                                                                                                                \
    void tavroApply##Noun##Angle(std::uint32_t h, float x, float y, float z) {                                       \
        entityCommands::applyAngle<Kind>(h, x, y, z, __func__);                                                      \
    }                                                                                                                \
    void tavroMove##Noun(std::uint32_t h, float a) { entityCommands::move<Kind>(h, Direction::Forward, a, __func__); } \
    void tavroMove##Noun##Up(std::uint32_t h, float a) { entityCommands::move<Kind>(h, Direction::Up, a, __func__); } \
    void tavroMove##Noun##Down(std::uint32_t h, float a) { entityCommands::move<Kind>(h, Direction::Up, -a, __func__); } \
    void tavroMove##Noun##Right(std::uint32_t h, float a) {                                                          \
        entityCommands::move<Kind>(h, Direction::Right, a, __func__);                                                \
    }                                                                                                                \
    void tavroMove##Noun##Left(std::uint32_t h, float a) {                                                           \
        entityCommands::move<Kind>(h, Direction::Right, -a, __func__);                                               \
    }                                                                                                                \
    void tavroTurn##Noun##Right(std::uint32_t h, float d) { entityCommands::rotate<Kind>(h, LocalAxis::Y, d, __func__); } \
    void tavroTurn##Noun##Left(std::uint32_t h, float d) { entityCommands::rotate<Kind>(h, LocalAxis::Y, -d, __func__); } \
    void tavroPitch##Noun##Down(std::uint32_t h, float d) { entityCommands::rotate<Kind>(h, LocalAxis::X, d, __func__); } \
    void tavroPitch##Noun##Up(std::uint32_t h, float d) { entityCommands::rotate<Kind>(h, LocalAxis::X, -d, __func__); } \
    void tavroRoll##Noun##Left(std::uint32_t h, float d) { entityCommands::rotate<Kind>(h, LocalAxis::Z, d, __func__); } \
    void tavroRoll##Noun##Right(std::uint32_t h, float d) { entityCommands::rotate<Kind>(h, LocalAxis::Z, -d, __func__); } \
    void tavroSet##Noun##LookAt(std::uint32_t h, float x, float y, float z) {                                        \
        entityCommands::lookAt<Kind>(h, x, y, z, __func__);                                                          \
    }                                                                                                                \
    void tavroFix##Noun##Pivot(std::uint32_t h, std::uint32_t parts) { entityCommands::fixPivot<Kind>(h, parts, __func__); } \
    void tavroFix##Noun##Pivot(std::uint32_t h) { entityCommands::fixPivot<Kind>(h, pivotPart::Rotation, __func__); } \
    void tavroUnglue##Noun(std::uint32_t h) { entityCommands::unglue<Kind>(h, __func__); }                          \
    std::uint32_t tavroGet##Noun##PositionX(std::uint32_t h) { return entityCommands::position<Kind>(h, 0, __func__); } \
    std::uint32_t tavroGet##Noun##PositionY(std::uint32_t h) { return entityCommands::position<Kind>(h, 1, __func__); } \
    std::uint32_t tavroGet##Noun##PositionZ(std::uint32_t h) { return entityCommands::position<Kind>(h, 2, __func__); } \
    std::uint32_t tavroGet##Noun##AngleX(std::uint32_t h) { return entityCommands::angle<Kind>(h, 0, __func__); }    \
    std::uint32_t tavroGet##Noun##AngleY(std::uint32_t h) { return entityCommands::angle<Kind>(h, 1, __func__); }    \
    std::uint32_t tavroGet##Noun##AngleZ(std::uint32_t h) { return entityCommands::angle<Kind>(h, 2, __func__); }    \
    std::uint32_t tavroGet##Noun##WorldMatrix(std::uint32_t h, std::uint32_t r) {                                    \
        return entityCommands::worldMatrix<Kind>(h, r, __func__);                                                    \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##WorldMatrix(std::uint32_t h) { return entityCommands::worldMatrix<Kind>(h, 0, __func__); } \
    std::uint32_t tavroGet##Noun##ForwardVector(std::uint32_t h, std::uint32_t r) {                                  \
        return entityCommands::direction<Kind>(h, Direction::Forward, r, __func__);                                  \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##ForwardVector(std::uint32_t h) {                                                   \
        return entityCommands::direction<Kind>(h, Direction::Forward, 0, __func__);                                  \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##UpVector(std::uint32_t h, std::uint32_t r) {                                       \
        return entityCommands::direction<Kind>(h, Direction::Up, r, __func__);                                       \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##UpVector(std::uint32_t h) {                                                        \
        return entityCommands::direction<Kind>(h, Direction::Up, 0, __func__);                                       \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##RightVector(std::uint32_t h, std::uint32_t r) {                                    \
        return entityCommands::direction<Kind>(h, Direction::Right, r, __func__);                                    \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##RightVector(std::uint32_t h) {                                                     \
        return entityCommands::direction<Kind>(h, Direction::Right, 0, __func__);                                    \
    }

// Scale commands (objects and limbs only).
#define TAVRO_ENTITY_SCALE_COMMANDS(Kind, Noun)                                                                      \
    void tavroSet##Noun##Scale(std::uint32_t h, float x, float y, float z) {                                         \
        entityCommands::setScale<Kind>(h, x, y, z, __func__);                                                        \
    }                                                                                                                \
    std::uint32_t tavroGet##Noun##ScaleX(std::uint32_t h) { return entityCommands::scale<Kind>(h, 0, __func__); }    \
    std::uint32_t tavroGet##Noun##ScaleY(std::uint32_t h) { return entityCommands::scale<Kind>(h, 1, __func__); }    \
    std::uint32_t tavroGet##Noun##ScaleZ(std::uint32_t h) { return entityCommands::scale<Kind>(h, 2, __func__); }

// Commands between two kinds: orientation copy and glue.
#define TAVRO_ENTITY_PAIR_COMMANDS(Kind, Noun, OtherKind, OtherNoun)                                                 \
    void tavroSet##Noun##To##OtherNoun##Orientation(std::uint32_t h, std::uint32_t source) {                         \
        entityCommands::copyOrientation<Kind, OtherKind>(h, source, __func__);                                       \
    }                                                                                                                \
    void tavroGlue##Noun##To##OtherNoun(std::uint32_t h, std::uint32_t parent) {                                     \
        entityCommands::glue<Kind, OtherKind>(h, parent, __func__);                                                  \
    }

// RIGHT_WORD: the last word of the turn-right command, which one kind spells "Right".
#define TAVRO_ENTITY_TRANSFORM_TABLE(Noun, NOUN, RIGHT_WORD)                                                                      \
    TAVRO_COMMAND("TAVRO SET " #NOUN " POSITION", "DFFF", tavroSet##Noun##Position),                                \
    TAVRO_COMMAND("TAVRO APPLY " #NOUN " POSITION", "DFFF", tavroApply##Noun##Position),                            \
    TAVRO_COMMAND("TAVRO SET " #NOUN " ANGLE", "DFFF", tavroSet##Noun##Angle),                                      \
    TAVRO_COMMAND("TAVRO APPLY " #NOUN " ANGLE", "DFFF", tavroApply##Noun##Angle),                                  \
    TAVRO_COMMAND("TAVRO MOVE " #NOUN, "DF", tavroMove##Noun),                                                      \
    TAVRO_COMMAND("TAVRO MOVE " #NOUN " UP", "DF", tavroMove##Noun##Up),                                            \
    TAVRO_COMMAND("TAVRO MOVE " #NOUN " DOWN", "DF", tavroMove##Noun##Down),                                        \
    TAVRO_COMMAND("TAVRO MOVE " #NOUN " RIGHT", "DF", tavroMove##Noun##Right),                                      \
    TAVRO_COMMAND("TAVRO MOVE " #NOUN " LEFT", "DF", tavroMove##Noun##Left),                                        \
    TAVRO_COMMAND("TAVRO TURN " #NOUN " " #RIGHT_WORD, "DF", tavroTurn##Noun##Right),                                      \
    TAVRO_COMMAND("TAVRO TURN " #NOUN " LEFT", "DF", tavroTurn##Noun##Left),                                        \
    TAVRO_COMMAND("TAVRO PITCH " #NOUN " DOWN", "DF", tavroPitch##Noun##Down),                                      \
    TAVRO_COMMAND("TAVRO PITCH " #NOUN " UP", "DF", tavroPitch##Noun##Up),                                          \
    TAVRO_COMMAND("TAVRO ROLL " #NOUN " LEFT", "DF", tavroRoll##Noun##Left),                                        \
    TAVRO_COMMAND("TAVRO ROLL " #NOUN " RIGHT", "DF", tavroRoll##Noun##Right),                                      \
    TAVRO_COMMAND("TAVRO SET " #NOUN " LOOKAT", "DFFF", tavroSet##Noun##LookAt),                                    \
    TAVRO_COMMAND_OVERLOAD("TAVRO FIX " #NOUN " PIVOT", "D", tavroFix##Noun##Pivot, void(std::uint32_t)),           \
    TAVRO_COMMAND_OVERLOAD("TAVRO FIX " #NOUN " PIVOT", "DD", tavroFix##Noun##Pivot,                                \
                           void(std::uint32_t, std::uint32_t)),                                                      \
    TAVRO_COMMAND("TAVRO UNGLUE " #NOUN, "D", tavroUnglue##Noun),                                                   \
    TAVRO_COMMAND("TAVRO GET " #NOUN " POSITION X[", "FD", tavroGet##Noun##PositionX),                              \
    TAVRO_COMMAND("TAVRO GET " #NOUN " POSITION Y[", "FD", tavroGet##Noun##PositionY),                              \
    TAVRO_COMMAND("TAVRO GET " #NOUN " POSITION Z[", "FD", tavroGet##Noun##PositionZ),                              \
    TAVRO_COMMAND("TAVRO GET " #NOUN " ANGLE X[", "FD", tavroGet##Noun##AngleX),                                    \
    TAVRO_COMMAND("TAVRO GET " #NOUN " ANGLE Y[", "FD", tavroGet##Noun##AngleY),                                    \
    TAVRO_COMMAND("TAVRO GET " #NOUN " ANGLE Z[", "FD", tavroGet##Noun##AngleZ),                                    \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " WORLD MATRIX[", "DD", tavroGet##Noun##WorldMatrix,                  \
                           std::uint32_t(std::uint32_t)),                                                            \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " WORLD MATRIX[", "DDD", tavroGet##Noun##WorldMatrix,                 \
                           std::uint32_t(std::uint32_t, std::uint32_t)),                                             \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " FORWARD VECTOR[", "DD", tavroGet##Noun##ForwardVector,              \
                           std::uint32_t(std::uint32_t)),                                                            \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " FORWARD VECTOR[", "DDD", tavroGet##Noun##ForwardVector,             \
                           std::uint32_t(std::uint32_t, std::uint32_t)),                                             \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " UP VECTOR[", "DD", tavroGet##Noun##UpVector,                        \
                           std::uint32_t(std::uint32_t)),                                                            \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " UP VECTOR[", "DDD", tavroGet##Noun##UpVector,                       \
                           std::uint32_t(std::uint32_t, std::uint32_t)),                                             \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " RIGHT VECTOR[", "DD", tavroGet##Noun##RightVector,                  \
                           std::uint32_t(std::uint32_t)),                                                            \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET " #NOUN " RIGHT VECTOR[", "DDD", tavroGet##Noun##RightVector,                 \
                           std::uint32_t(std::uint32_t, std::uint32_t))

// Table entries for the scale functions, to be listed only for kinds that also expand
// TAVRO_ENTITY_SCALE_COMMANDS. Otherwise the names tavroSet##Noun##Scale and the others would not
// exist. The getters return the value produced by floatResult under the "FD" signature.
#define TAVRO_ENTITY_SCALE_TABLE(Noun, NOUN)                                                                          \
    TAVRO_COMMAND("TAVRO SET " #NOUN " SCALE", "DFFF", tavroSet##Noun##Scale),                                      \
    TAVRO_COMMAND("TAVRO GET " #NOUN " SCALE X[", "FD", tavroGet##Noun##ScaleX),                                    \
    TAVRO_COMMAND("TAVRO GET " #NOUN " SCALE Y[", "FD", tavroGet##Noun##ScaleY),                                    \
    TAVRO_COMMAND("TAVRO GET " #NOUN " SCALE Z[", "FD", tavroGet##Noun##ScaleZ)

// Lists the orientation-copy and glue commands for one ordered pair of kinds. It needs a matching
// TAVRO_ENTITY_PAIR_COMMANDS expansion with the same Noun and OtherNoun, and the reverse pair is a
// separate expansion.
#define TAVRO_ENTITY_PAIR_TABLE(Noun, NOUN, OtherNoun, OTHER)                                                         \
    TAVRO_COMMAND("TAVRO SET " #NOUN " TO " #OTHER " ORIENTATION", "DD", tavroSet##Noun##To##OtherNoun##Orientation), \
    TAVRO_COMMAND("TAVRO GLUE " #NOUN " TO " #OTHER, "DD", tavroGlue##Noun##To##OtherNoun)
