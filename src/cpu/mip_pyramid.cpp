/*
 * Builds float mip levels from a texture and reads one level bilinearly. buildMipPyramid copies
 * the texture once into level 0. It then box-filters the last level into a new one, again and
 * again, until it reaches 1 x 1. sampleMipLevel reads a single level on its own, mapping
 * normalised UVs onto that level's texel grid. Each level holds four floats per texel, with rows
 * from the top.
 */
#include "cpu/mip_pyramid.h"

#include <algorithm>

#include "pixels/sampling.h"

std::vector<MipLevel> buildMipPyramid(const PF_EffectWorld& texture, PixelFormat format) {
    std::vector<MipLevel> levels;
    // A world that fails the format check yields no levels, so callers must test for an empty
    // vector before sampling.
    if (!worldHoldsFormat(texture, format)) return levels;
    MipLevel base;
    base.width = texture.width;
    base.height = texture.height;
    base.texels.resize(static_cast<size_t>(base.width) * static_cast<size_t>(base.height) * 4);
    for (int y = 0; y < base.height; ++y)
        for (int x = 0; x < base.width; ++x) {
            const RGBA p = readPixel(texture, format, x, y);
            float* t = &base.texels[(static_cast<size_t>(y) * static_cast<size_t>(base.width) + static_cast<size_t>(x)) * 4];
            t[0] = p.r;
            t[1] = p.g;
            t[2] = p.b;
            t[3] = p.a;
        }
    levels.push_back(std::move(base));

    // Odd sides round down, and a side of 1 stays 1. For example, 5 x 3 becomes 2 x 1, then 1 x 1,
    // so the loop always ends.
    while (levels.back().width > 1 || levels.back().height > 1) {
        const MipLevel& prev = levels.back();
        MipLevel next;
        next.width = prev.width == 1 ? 1 : prev.width / 2;
        next.height = prev.height == 1 ? 1 : prev.height / 2;
        next.texels.resize(static_cast<size_t>(next.width) * static_cast<size_t>(next.height) * 4);
        auto at = [&prev](int x, int y) {
            // The clamp only acts where a side of 1 stays 1. In a 1 x 4 level, at(1, y) reads
            // column 0 again, so that texel counts twice in the average. For an odd side such as
            // 5, the last column is dropped instead.
            x = std::min(x, prev.width - 1);
            y = std::min(y, prev.height - 1);
            return &prev.texels[(static_cast<size_t>(y) * static_cast<size_t>(prev.width) + static_cast<size_t>(x)) * 4];
        };
        for (int j = 0; j < next.height; ++j)
            for (int i = 0; i < next.width; ++i) {
                const float* a = at(2 * i, 2 * j);
                const float* b = at(2 * i + 1, 2 * j);
                const float* c = at(2 * i, 2 * j + 1);
                const float* d = at(2 * i + 1, 2 * j + 1);
                float* t = &next.texels[(static_cast<size_t>(j) * static_cast<size_t>(next.width) + static_cast<size_t>(i)) * 4];
                for (int k = 0; k < 4; ++k) t[k] = (a[k] + b[k] + c[k] + d[k]) * 0.25f;
            }
        levels.push_back(std::move(next));
    }
    return levels;
}

RGBA sampleMipLevel(const MipLevel& level, float u, float v) {
    // A level without texels reads as the default RGBA.
    if (level.width <= 0 || level.height <= 0) return {};
    // Texel centres sit at (i + 0.5) / size. For width 4 and u = 0.5, the position is 4 * 0.5 -
    // 0.5 = 1.5, halfway between texels 1 and 2.
    const BilinearTaps tx = bilinearTaps(static_cast<float>(level.width) * u - 0.5f, level.width);
    const BilinearTaps ty = bilinearTaps(static_cast<float>(level.height) * v - 0.5f, level.height);
    auto texel = [&level](int x, int y) {
        return &level.texels[(static_cast<size_t>(y) * static_cast<size_t>(level.width) + static_cast<size_t>(x)) * 4];
    };
    const float* p00 = texel(tx.i0, ty.i0);
    const float* p10 = texel(tx.i1, ty.i0);
    const float* p01 = texel(tx.i0, ty.i1);
    const float* p11 = texel(tx.i1, ty.i1);
    const float w00 = (1 - tx.t) * (1 - ty.t), w10 = tx.t * (1 - ty.t), w01 = (1 - tx.t) * ty.t, w11 = tx.t * ty.t;
    float out[4];
    for (int k = 0; k < 4; ++k) out[k] = w00 * p00[k] + w10 * p10[k] + w01 * p01[k] + w11 * p11[k];
    return {out[0], out[1], out[2], out[3]};
}
