// A program's stored definition in a chunk (docs/script-formats.md): a version
// byte, then the name and the text, each {u32 length, bytes} without a
// terminator. C_program::ReadDefinition reads it; WriteScriptDefinition writes
// it for C_program::WriteDefinition, the scene object writer, tools and tests.
#pragma once

#include <cstdint>
#include <string_view>

class ByteWriter;

constexpr uint8_t kScriptDefinitionVersion = 1;

void WriteScriptDefinition(ByteWriter& out, std::string_view name, std::string_view text);
