#pragma once
// Coverage pictures of rounded rectangles, discs and rings, drawn by a signed distance
// so their edges are anti-aliased (or softened, for shadows). White with the shape in the
// alpha channel, to be tinted when drawn. Internal to the Painter.
struct SDL_Surface;

namespace Engine {

struct ShapeSpec {
    float width = 0, height = 0;  // the shape's box, pixels
    float radius = 0;             // corner radius; >= half the box makes a disc
    float ring = 0;               // > 0: only a band this thick inside the edge
    float softness = 0;           // > 0: the edge fades over this many pixels (shadows)
};

// The picture is larger than the box by Padding(shape) on every side; the box is centred.
int ShapePadding(const ShapeSpec& shape);
// A new RGBA32 surface, or null when the shape is empty or too large.
SDL_Surface* RasterizeShape(const ShapeSpec& shape);

}  // namespace Engine
