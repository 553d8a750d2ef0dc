// The order in which the runtime asks drawables to draw.
#include "engine_fixture.h"
#include "platform/engine/drawable.h"

namespace EngineTests {
namespace {

class Mark : public Drawable {
public:
    Mark(std::vector<std::string>& log, std::string name) : _log(log), _name(std::move(name)) {}
    void Draw(Painter&) override { _log.push_back(_name); }

private:
    std::vector<std::string>& _log;
    std::string _name;
};

class DrawOrderTest : public EngineTest {
protected:
    Handle<SceneObject> Drawn(const std::string& name, float depth,
                              Handle<SceneObject> parent = {}) {
        auto object = SceneObject::Create(name, parent);
        object->transform().localPosition.z = depth;
        object->AddComponent<Mark>(log, name);
        return object;
    }
};

TEST_F(DrawOrderTest, TheWorldIsDrawnFarToNearThenTheInterfaceOnTop) {
    auto canvas = SceneObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    Drawn("label", 0, canvas);
    Drawn("popup", -5, canvas);
    Drawn("far", 5);
    Drawn("near", 1);
    Drawn("tie-a", 3);
    Drawn("tie-b", 3);
    Drawn("hidden", 4)->SetActive(false);
    fake->drawing = true;
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"far", "tie-a", "tie-b", "near", "label", "popup"}));
    EXPECT_EQ(fake->endedFrames, 1);
}

TEST_F(DrawOrderTest, NothingIsDrawnOrEndedWhenTheBackEndHasNoPainter) {
    Drawn("mark", 0);
    Frames(2);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(fake->endedFrames, 0);
}

}  // namespace
}  // namespace EngineTests
