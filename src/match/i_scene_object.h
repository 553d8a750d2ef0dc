#pragma once
// The scene side of every square and piece of the board view.
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

namespace Game {

// Match code refers to view objects only through checked handles: a square or piece that
// the scene has destroyed reads as empty instead of dangling.
using Engine::Handle;

// What the match engine may do with a view object's scene presence: move it (through its
// transform) and show, hide or destroy it (through its scene object). The transform is only
// valid while the object lives; read it at once, never keep the reference.
class ISceneObject {
public:
    virtual ~ISceneObject() = default;
    virtual Engine::Transform& SceneTransform() = 0;
    virtual Handle<Engine::SceneObject> SceneNode() = 0;
};

}  // namespace Game
