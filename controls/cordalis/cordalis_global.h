/*
 * Exports the control's symbols when CORDALIS_LIBRARY is defined and imports them otherwise.
 */
#pragma once
#include <QtGlobal>

#if defined(CORDALIS_LIBRARY)
#define CORDALIS_EXPORT Q_DECL_EXPORT
#else
#define CORDALIS_EXPORT Q_DECL_IMPORT
#endif
