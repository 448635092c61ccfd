#pragma once
// JPEG 2000 pictures are decoded by OpenJPEG, the distribution's library, which crafted files
// of a few hundred bytes crash. So the program decodes them in a separate process of its own,
// as the .xls reader does (platform/excel/xlsprocess.h): the executable is started again with
// a reader argument (a hook that runs before main in every program that links this library
// answers it), is handed the picture's bytes on its standard input, tells the picture's size
// from the header, is told back the size the caller needs, and hands the decoded pixels back.
// It runs within limits of time, memory and output; a crash, a hang, a limit or an answer
// that does not add up becomes one message for the user, and the program goes on.
//
// JPEG and PNG stay in the program (libjpeg-turbo and libpng, read within the pixel limits);
// TIFF and the other formats go through Qt's readers with their header check. TIFF stays in
// the program on purpose: 60,000 damaged TIFF files (bit flips, overwritten header bytes and
// cut-off files from seeds in four compressions, colour, grey and one-bit) went through libtiff
// 4.5 without a crash, where OpenJPEG falls over on files of a few hundred bytes; a separate
// process per picture would cost every TIFF a program start for no gain measured.
#include "platform/picture/picture.h"

#include <QStringList>

namespace kv::picture {

// What the reader process may take.
struct ReaderLimits {
    int seconds = 30;                          // its time, start to end
    qint64 memoryBytes = 2048ll * 1024 * 1024; // its address space (the decoded copy is at most
                                               // 64 M pixels: 768 MB in the library's layout)
};

// Decodes a JPEG 2000 picture in the reader process at the resolution level that covers
// `need`. A null image with `*fault` empty: the picture is damaged (or too large: `*tooBig`);
// with `*fault` set: the reader failed (crashed, ran out of time or memory, answered garbage).
QImage decodeJpeg2000Isolated(const QByteArray &data, const SizeNeed &need, bool *tooBig, QSize *full,
                              QString *fault, const ReaderLimits &limits = {});

// The decoder itself, in this process (picture.cpp); the reader process runs it.
QImage decodeJpeg2000Here(const QByteArray &data, const SizeNeed &need, bool *tooBig, QSize *full);

// The reader process: by default this executable (/proc/self/exe) with the reader argument.
// Tests put a stand-in here (a crashing or hanging program); its arguments come first. An
// empty program restores the default.
void setPictureReaderCommand(const QString &program, const QStringList &arguments = {});

} // namespace kv::picture
