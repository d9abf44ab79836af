/*
 * Builds immutable pictures from raw pixels or an image file. Loading converts the file to 32-bit
 * ARGB and passes through the same size check as raw pixels, and failure on either path gives an
 * empty picture.
 */
#include "platform/controls/picture.h"

#include <QImage>

namespace platform {

Picture Picture::FromArgb(int width, int height, std::vector<std::uint32_t> pixels)
{
    Picture p;
    // The pixel count must match exactly, so 2 x 3 needs 6 values; readers can then index by y *
    // width + x.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        return p;
    auto d = std::make_shared<Data>();
    d->width = width;
    d->height = height;
    d->pixels = std::move(pixels);
    p.m_data = std::move(d);
    return p;
}

Picture Picture::FromFile(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return Picture();
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels(std::size_t(image.width()) * std::size_t(image.height()));
    // Copying by scan line avoids relying on how QImage lays out its lines in memory.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::copy(line, line + image.width(), pixels.begin() + std::ptrdiff_t(y) * image.width());
    }
    return FromArgb(image.width(), image.height(), std::move(pixels));
}

int Picture::Width() const { return m_data ? m_data->width : 0; }
int Picture::Height() const { return m_data ? m_data->height : 0; }

const std::vector<std::uint32_t>& Picture::Pixels() const
{
    // A reference is returned, so the empty case needs a vector that outlives the call.
    static const std::vector<std::uint32_t> none;
    return m_data ? m_data->pixels : none;
}

} // namespace platform
