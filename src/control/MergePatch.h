#pragma once

#include <QJsonValue>

// A JSON merge patch (RFC 7396) applied to target: members of an object
// patch replace the target's, recursively, and null removes one; any
// other patch replaces the target whole.
QJsonValue MergePatch(const QJsonValue& target, const QJsonValue& patch);
