/*
 * Decodes a picture file resized to fit within a size-by-size square, for a batch-grid thumbnail.
 */
#include "tagging/thumbnail.h"

#include "platform/image/image.h"

namespace tagging {

QImage LoadThumbnailBitmap(const QString& fileName, int size) {
    return image::loadResized(
        fileName, [size](QSize upright) { return image::fitWithin(upright, size); }, 1.0);
}

}  // namespace tagging
