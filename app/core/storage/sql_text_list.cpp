/*
 * Copies the texts in order into a JSON array; no texts give "[]".
 */
#include "core/storage/sql_text_list.h"

#include "core/utils/json.h"

QString sqlTextList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts) {
        list.push_back(text.toStdString());
    }
    return QString::fromStdString(list.dump());
}
