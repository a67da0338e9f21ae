#pragma once
// Objects with hand-made animations, the engine time set by hand, and one camera's
// traversal run as the camera pass runs it; what the animation tests share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.hpp"
#include "core/registries.hpp"
#include "gpu/default_pipeline.hpp"
#include "host/commands/animation_commands.hpp"
#include "math/command_calls.hpp"
#include "math/matrix.hpp"
#include "scene/animation.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"
#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro::testing {

using U = std::uint32_t;
using I = std::int32_t;

constexpr float pi = 3.14159265358979f;

inline void setEngineTime(U milliseconds) { engineState().currentTick = milliseconds; }

inline AnimationKey key(float time, float x, float y, float z, float w = 0) {
    AnimationKey k;
    k.value = {x, y, z, w};
    k.time = time;
    return k;
}
// A rotation of `degrees` about Y as a key's quaternion.
inline AnimationKey yawKey(float time, float degrees) {
    const float half = degrees * pi / 360.0f;
    return key(time, 0, std::sin(half), 0, std::cos(half));
}

inline ImportedChannel channel(std::string node, std::vector<AnimationKey> positions,
                               std::vector<AnimationKey> rotations = {}, std::vector<AnimationKey> scales = {}) {
    ImportedChannel c;
    c.nodeName = std::move(node);
    c.keys[PositionKeys] = std::move(positions);
    c.keys[RotationKeys] = std::move(rotations);
    c.keys[ScaleKeys] = std::move(scales);
    return c;
}

inline std::shared_ptr<Mesh> triangleMesh(bool dynamic = false) {
    Mesh::Options options;
    options.dynamic = dynamic;
    options.defaultTexture = engine().defaultImage;
    const std::uint32_t indices[] = {0, 1, 2};
    options.initialIndices = indices;
    return std::make_shared<Mesh>(3, 3, options);
}

// An object "Root" with the child limbs named, each showing a triangle, registered with
// its limbs.
struct AnimatedObject {
    explicit AnimatedObject(std::initializer_list<const char*> limbNames = {"Arm"}) {
        ensureEngine();
        object = Object::create(triangleMesh());
        handle = core::registries().objects.add(object);
        core::registries().limbs.add(object->rootLimb);
        for (const char* name : limbNames) {
            core::registries().limbs.add(object->addLimb(nullptr, triangleMesh(), defaultPipeline().defaultTechnique, name));
        }
    }
    // Built from the channels, added to the object's animations and given a handle.
    U addAnimation(std::vector<ImportedChannel> channels, double duration, double ticksPerSecond,
                   const char* name = "Take") {
        object->animation().animations.push_back(buildAnimation(*object, name, duration, ticksPerSecond, channels));
        return host::tavroGetAnimationFromObject(handle, static_cast<U>(object->animation().animations.size() - 1));
    }
    Limb& limb(const char* name) const { return *object->findLimb(name); }
    U limbHandle(const char* name) const { return limb(name).handle(); }

    std::shared_ptr<Object> object;
    U handle = 0;
};

inline Animation& animationAt(U handle) { return core::registries().animations.resolve(handle, "test"); }

// One camera's traversal at engine time `t`, its draws and the lists' end, as a frame
// of the camera pass does it.
class Frame {
  public:
    Frame() {
        pass_.viewProjection = math::identityMatrix();
        pass_.firstList = &first_;
        pass_.secondList = &second_;
    }
    void run(U t, std::initializer_list<Object*> objects) {
        setEngineTime(t);
        for (Object* object : objects) object->traverse(pass_);
        for (DrawList* list : {&first_, &second_}) {
            for (auto [sortKey, mesh] : *list) mesh->draw(pass_.viewProjection);
            finishDrawList(*list);
        }
    }
    void run(U t, Object& object) { run(t, {&object}); }

  private:
    DrawList first_, second_;
    LimbTraversal pass_;
};

// Pose matrices compared element by element.
inline ::testing::AssertionResult matricesNear(const math::Float4x4& actual, const math::Float4x4& expected,
                                               float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(actual(r, c) - expected(r, c)) > tolerance) {
                auto result = ::testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << actual(r, c)
                                                            << ", expected " << expected(r, c) << "\nactual:";
                for (int rr = 0; rr < 4; ++rr) {
                    result << "\n  ";
                    for (int cc = 0; cc < 4; ++cc) result << actual(rr, cc) << " ";
                }
                return result;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// scale * rotation about Y * translation, as the pose of a limb is built.
inline math::Float4x4 poseOf(math::Float3 position, float yawDegrees = 0, float scale = 1) {
    return math::scaling(scale, scale, scale) * math::rotationY(yawDegrees * pi / 180.0f) *
           math::translation(position.x, position.y, position.z);
}

// The short forms of the object animation commands, through the table as the host calls them.
inline void setObjectAnimation(U object, U animation, I loop) {
    call<void>("TAVRO SET OBJECT ANIMATION", "DDD", object, animation, loop);
}
inline void setObjectAnimation(U object, U animation, I loop, U blend) {
    call<void>("TAVRO SET OBJECT ANIMATION", "DDDD", object, animation, loop, blend);
}
inline void playObjectAnimation(U object, I loop) { call<void>("TAVRO PLAY OBJECT ANIMATION", "DD", object, loop); }
inline void playObjectAnimation(U object, I loop, U limb, I start, I end) {
    call<void>("TAVRO PLAY OBJECT ANIMATION", "DDDDD", object, loop, limb, start, end);
}
inline void stopObjectAnimation(U object) { call<void>("TAVRO STOP OBJECT ANIMATION", "D", object); }
inline void resumeObjectAnimation(U object) { call<void>("TAVRO RESUME OBJECT ANIMATION", "D", object); }
inline void reverseAnimation(U animation) { call<void>("TAVRO REVERSE ANIMATION", "D", animation); }

}  // namespace tavro::testing
