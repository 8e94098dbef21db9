#pragma once

#include "sheet_catalogue.h"

#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

#include <memory>

// One screen sheet for the whole test program, on a data folder of its own.
// What a page starts may still run when its test is done (a staff list
// loading, say), so every page's terminal stays until the program ends.
class SheetEnvironment : public ::testing::Environment {
public:
    static SheetCatalogue& catalogue() { return *_catalogue; }

    void SetUp() override
    {
        _folder = std::make_unique<test::TempAppFolder>();
        _catalogue = std::make_unique<SheetCatalogue>();
    }

    void TearDown() override
    {
        _catalogue.reset();
        _folder.reset();
    }

private:
    static inline std::unique_ptr<test::TempAppFolder> _folder;
    static inline std::unique_ptr<SheetCatalogue> _catalogue;
};

inline ::testing::Environment* const sheetEnvironment = ::testing::AddGlobalTestEnvironment(new SheetEnvironment);
