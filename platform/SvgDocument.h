// An SVG drawing checked before Qt's renderer sees it. The renderer follows every reference a
// drawing makes, to files on the disk as well (and reads a FIFO there for ever), and has no
// setting against it; it inflates an svgz file without a limit. So the document is read here
// first, within limits, and only one that refers to nothing outside itself is rendered.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "SvgReferences.h"

namespace sigil {

struct SvgDocument {
    QByteArray xml;   // the drawing's XML, inflated when it came as svgz
    QString problem;  // why it is refused, to follow "Cannot load the picture NAME: "
    // The decoded bytes of every data: URI it holds, pictures that go through every check a
    // picture file does before the drawing is taken.
    std::vector<QByteArray> embedded;
    // It has an element that draws text, which takes Qt's fonts and so its GUI application.
    bool holdsText = false;
};

// Reads an SVG or gzip-compressed SVG file's bytes.
SvgDocument ReadSvgDocument(const QByteArray& file);

// The bytes begin as a gzip stream does, as an svgz file's do.
bool IsGzip(const QByteArray& bytes);

}  // namespace sigil
