#pragma once
// Qwt writes scale labels in the default locale, which Qt takes from the
// environment: a German desktop would read "0,5" next to the program's own
// texts, which are always written with a point. This draw writes them as C.

#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <QLocale>

namespace platform {

class CLocaleScaleDraw : public QwtScaleDraw {
public:
    QwtText label(double value) const override { return QLocale::c().toString(value); }
};

} // namespace platform
