#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <rtmidi/RtMidi.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path from_utf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// SQLite takes its file names in UTF-8 on Windows too, where the system's own narrow
// names are in the ANSI code page: a library in a folder named outside ASCII opens,
// and the file lands under that very name.
TEST(WindowsLibraries, SqliteOpensAFileByItsUtf8Name) {
    const std::string folder = "sqlite b\xC3\xA4nke \xE2\x80\x93 \xE2\x80\xA6";
    const std::string name = folder + "/library.sqlite3";
    std::error_code ignored;
    fs::remove_all(from_utf8(folder), ignored);
    ASSERT_TRUE(fs::create_directory(from_utf8(folder)));

    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES ('\xE2\x80\xA6');", nullptr,
                           nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);

    EXPECT_TRUE(fs::is_regular_file(from_utf8(name)));
    EXPECT_GT(fs::file_size(from_utf8(name)), 0u);
    EXPECT_EQ(sqlite3_threadsafe(), 1) << "the library's thread and the window's share SQLite";
    fs::remove_all(from_utf8(folder), ignored);
}

// The window's texts need "…" and "–": the atlas that FreeType builds from the bundled
// font has them.
TEST(WindowsLibraries, ImGuiBuildsTheBundledFontWithFreeType) {
    ImGui::CreateContext();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2013, 0x2013, 0x2026, 0x2026, 0};
    ImFont* font = atlas.AddFontFromFileTTF(BUNDLED_FONT, 15.0f, nullptr, ranges);
    ASSERT_NE(font, nullptr) << "could not read " << BUNDLED_FONT;
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    ASSERT_TRUE(atlas.Build());
    EXPECT_GT(atlas.TexWidth, 0);
    for (ImWchar wanted : {ImWchar{'A'}, ImWchar{0x00E4}, ImWchar{0x2013}, ImWchar{0x2026}})
        EXPECT_NE(font->FindGlyphNoFallback(wanted), nullptr) << "U+" << std::hex << wanted;
    ImGui::DestroyContext();
}

// RtMidi was built for WinMM and nothing else; asking it for its ports must not fail
// where there are none.
TEST(WindowsLibraries, RtMidiServesWinMM) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    EXPECT_EQ(apis, std::vector<RtMidi::Api>{RtMidi::WINDOWS_MM});
    RtMidiIn input(RtMidi::WINDOWS_MM, "Padloom");
    RtMidiOut output(RtMidi::WINDOWS_MM, "Padloom");
    EXPECT_EQ(input.getCurrentApi(), RtMidi::WINDOWS_MM);
    for (unsigned int port = 0; port < input.getPortCount(); ++port) input.getPortName(port);
    for (unsigned int port = 0; port < output.getPortCount(); ++port) output.getPortName(port);
}

TEST(WindowsLibraries, GlfwIsItsWin32Build) {
    const std::string version = glfwGetVersionString();
    EXPECT_NE(version.find("3.3"), std::string::npos) << version;
    EXPECT_NE(version.find("Win32"), std::string::npos) << version;
}

// The window's stack under Wine's OpenGL: the 3.2 core forward-compatible context
// that macOS insists on too, ImGui's GLFW and OpenGL 3 backends with GLSL 150, and a
// frame that draws a filled button where it was placed. Needs a display (the runner
// starts Xvfb); without one it is skipped.
TEST(WindowsLibraries, ImGuiDrawsAFrameThroughGlfwAndOpenGL3) {
    if (glfwInit() == GLFW_FALSE) GTEST_SKIP() << "no display for GLFW";
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(200, 120, "Padloom", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        GTEST_SKIP() << "no OpenGL 3.2 core context here";
    }
    glfwMakeContextCurrent(window);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplGlfw_InitForOpenGL(window, false));
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 150"));

    const ImVec4 fill(1.0f, 0.0f, 0.0f, 1.0f);
    std::vector<std::uint8_t> pixel(4);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    for (int frame = 0; frame < 2; ++frame) { // the first frame also uploads the font
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 120));
        ImGui::Begin("frame", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorPos(ImVec2(20, 20));
        ImGui::PushStyleColor(ImGuiCol_Button, fill);
        ImGui::Button("##fill", ImVec2(100, 60));
        ImGui::PopStyleColor();
        ImGui::End();
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        // The button's middle, in OpenGL's rows from the bottom.
        glReadPixels(70, height - 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    }
    EXPECT_GT(pixel[0], 200) << "red " << int(pixel[0]) << ", green " << int(pixel[1]) << ", blue "
                             << int(pixel[2]);
    EXPECT_LT(pixel[1], 50);
    EXPECT_LT(pixel[2], 50);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
}

} // namespace
