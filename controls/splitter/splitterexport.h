/*
 * Exports symbols when SPLITTER_LIBRARY is defined and imports them otherwise.
 */
#pragma once
#include <QtGlobal>

#if defined(SPLITTER_LIBRARY)
#define SPLITTER_EXPORT Q_DECL_EXPORT
#else
#define SPLITTER_EXPORT Q_DECL_IMPORT
#endif
