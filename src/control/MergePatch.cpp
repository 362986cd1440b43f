/*
 * Traced: target {"a":1,"b":{"c":2}} with patch {"b":{"c":null},"d":3} gives {"a":1,"b":{},"d":3};
 * a target that is not an object is merged as an empty object.
 */
#include "MergePatch.h"

#include <QJsonObject>

QJsonValue MergePatch(const QJsonValue& target, const QJsonValue& patch)
{
    if (!patch.isObject())
        return patch;
    QJsonObject result = target.isObject() ? target.toObject() : QJsonObject();
    const QJsonObject members = patch.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.value().isNull())
            result.remove(it.key());
        else
            result.insert(it.key(), MergePatch(result.value(it.key()), it.value()));
    }
    return result;
}
