#pragma once
// Pictures that older rich-text editors wrote in other forms than JPEG and PNG: a device-
// independent bitmap (\dibitmap), or a Windows metafile (\wmetafile, \emfblip) that only
// wraps such a bitmap, as pasted pictures and inserted objects are kept. The bitmap is
// taken out and given as a BMP file that Qt reads; a metafile that draws anything else
// gives nothing.
#include <QByteArray>

namespace kv::rtf::detail {

// A DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, colour table, pixels) as a BMP file; empty
// when the header does not describe a bitmap that fits in `dib`.
QByteArray bmpFromDib(const QByteArray &dib);
// The first bitmap drawn by a Windows metafile (with or without its placeable header):
// META_STRETCHDIB, META_DIBSTRETCHBLT, META_DIBBITBLT or META_SETDIBTODEV; as a BMP file.
QByteArray bmpFromWmf(const QByteArray &wmf);
// The first bitmap of an enhanced metafile (EMR_STRETCHDIBITS, EMR_SETDIBITSTODEVICE,
// EMR_BITBLT, EMR_STRETCHBLT); as a BMP file.
QByteArray bmpFromEmf(const QByteArray &emf);

} // namespace kv::rtf::detail
