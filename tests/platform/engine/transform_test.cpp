// World transforms composed through parents.
#include <cmath>

#include "engine_fixture.h"

namespace EngineTests {
namespace {

using TransformTest = EngineTest;

void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

TEST_F(TransformTest, AChildComposesItsParentsPositionRotationScaleAndDepth) {
    auto parent = SceneObject::Create("parent");
    parent->transform().localPosition = {10, 0, 5};
    parent->transform().localRotation = 90;
    parent->transform().localScale = {2, 2};
    auto child = SceneObject::Create("child", parent);
    child->transform().localPosition = {1, 0, 1};
    child->transform().localRotation = 45;
    child->transform().localScale = {3, 0.5f};

    const Vec3 world = child->transform().Position();
    ExpectNear(world.xy(), {10, 2});
    EXPECT_FLOAT_EQ(world.z, 6);
    EXPECT_FLOAT_EQ(child->transform().Rotation(), 135);
    EXPECT_EQ(child->transform().Scale(), (Vec2{6, 1}));
    ExpectNear(child->transform().WorldToLocal(child->transform().LocalToWorld({0.3f, -2})),
               {0.3f, -2});
}

TEST_F(TransformTest, SettingAWorldPositionUnderAParentKeepsItThere) {
    auto parent = SceneObject::Create("parent");
    parent->transform().localPosition = {-4, 7, 2};
    parent->transform().localRotation = 30;
    parent->transform().localScale = {0.5f, 4};
    auto child = SceneObject::Create("child", parent);
    child->transform().SetPosition({3, 3, 1});
    ExpectNear(child->transform().Position().xy(), {3, 3});
    EXPECT_FLOAT_EQ(child->transform().Position().z, 1);
    EXPECT_FLOAT_EQ(child->transform().localPosition.z, -1);
}

}  // namespace
}  // namespace EngineTests
