// Reading the JSON documents that programs under test print or answer.
#pragma once

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

namespace korvel::testing {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The JSON document of `text`; a test failure and null when it is none.
inline JsonPtr ParseJson(const std::string &text) {
    JsonPtr document(cJSON_Parse(text.c_str()), cJSON_Delete);
    EXPECT_NE(document, nullptr) << "no JSON: " << text;
    return document;
}

// The text of `object`'s member, "" when missing.
inline std::string Text(const cJSON *object, const char *key) {
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// The number of `object`'s member, -1 when missing.
inline double Number(const cJSON *object, const char *key) {
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

// The elements of an array.
inline std::vector<const cJSON *> Items(const cJSON *array) {
    std::vector<const cJSON *> items;
    const cJSON *item = nullptr;
    cJSON_ArrayForEach(item, array) items.push_back(item);
    return items;
}

} // namespace korvel::testing
