#pragma once
// What the program could not tell before it ended (the session's end, where no box can wait): kept
// as small records in the data folder, told at the next start and then removed. A record kept before
// a piece of work and replaced or dropped at its end also tells a work that a kill cut short.
#include <QString>
#include <QStringList>

namespace core {

// Keeps `text` under `key` (one record per key; a later one replaces it). False when it could not
// be written.
bool KeepUntold(const QString& key, const QString& text);
// Drops the record under `key` (the work ended and was told).
void DropUntold(const QString& key);
// The text kept under `key`, empty when none.
QString KeptUntold(const QString& key);
// The keys of every record kept, in order (each told, then dropped, so that a kill while it is told
// leaves it for the start after).
QStringList UntoldKeys();
// The record's file of `key` in the data folder.
QString UntoldFile(const QString& key);

}  // namespace core
