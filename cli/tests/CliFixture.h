#pragma once

// The fixture of the tests that run polyvet-check on catalogues of their
// own: a fresh folder for each test, removed after it, and the ways of
// reading a run's JSON.

#include "CliRunner.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class TCliFolderTest : public ::testing::Test
{
protected:
    TCliFolderTest()
    {
        std::random_device random;
        FDir = std::filesystem::temp_directory_path() / ("polyvet-cli-" + std::to_string(random()));
        std::filesystem::create_directories(FDir);
    }
    ~TCliFolderTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }

    // Writes the bytes to the file of that name in the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(FDir / name, std::ios::binary) << bytes;
        return (FDir / name).string();
    }

    static TCliRun Run(const std::vector<std::string>& args) { return runCli(args); }

    // The run's output as a JSON document; a failure of the test where it
    // is none.
    static nlohmann::json Json(const TCliRun& run)
    {
        try {
            return nlohmann::json::parse(run.Out);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << run.Out;
        }
        return {};
    }

    // The kinds of the findings of the first translation, in order.
    static std::vector<std::string> Kinds(const nlohmann::json& document)
    {
        std::vector<std::string> kinds;
        if (document.contains("translations") && !document["translations"].empty())
            for (const auto& finding : document["translations"][0]["findings"])
                kinds.push_back(finding["kind"]);
        return kinds;
    }

    std::filesystem::path FDir;
};
