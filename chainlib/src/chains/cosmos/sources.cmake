# Cosmos family: Maya (CACAO), MayaToken (MAYA), Thor (RUNE), Kujira (KUJI), USK.
# The protobuf messages are our own .proto files under proto/, compiled by protoc at build time.
find_package(Protobuf REQUIRED)

set(cosmos_proto_root ${CMAKE_CURRENT_LIST_DIR}/proto)
set(cosmos_proto_out ${CMAKE_CURRENT_BINARY_DIR}/cosmos_proto)
file(MAKE_DIRECTORY ${cosmos_proto_out})
file(GLOB_RECURSE cosmos_protos CONFIGURE_DEPENDS ${cosmos_proto_root}/*.proto)
set(cosmos_proto_srcs)
# Outputs keep the import paths ("cosmos/tx/v1beta1/tx.pb.h"), as the generated includes expect.
foreach(proto ${cosmos_protos})
  file(RELATIVE_PATH rel ${cosmos_proto_root} ${proto})
  string(REGEX REPLACE "\\.proto$" "" stem ${rel})
  set(outs ${cosmos_proto_out}/${stem}.pb.cc ${cosmos_proto_out}/${stem}.pb.h)
  add_custom_command(OUTPUT ${outs}
    COMMAND protobuf::protoc --cpp_out=${cosmos_proto_out} -I${cosmos_proto_root}
            -I${Protobuf_INCLUDE_DIRS} ${proto}
    DEPENDS ${proto} protobuf::protoc
    COMMENT "protoc ${rel}" VERBATIM)
  list(APPEND cosmos_proto_srcs ${outs})
endforeach()
add_library(chainlib_cosmos_proto SHARED ${cosmos_proto_srcs})
target_include_directories(chainlib_cosmos_proto PUBLIC ${cosmos_proto_out})
target_link_libraries(chainlib_cosmos_proto PUBLIC protobuf::libprotobuf)
# protoc gives every generated file the same file-local tables: they compile one file at a time.
set_target_properties(chainlib_cosmos_proto PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
# Generated code is not ours to keep warning-free.
target_compile_options(chainlib_cosmos_proto PRIVATE -w)

chainlib_add_family(NAME cosmos
  SOURCES cosmos_answers.cpp cosmos_refusals.cpp cosmos_specs.cpp cosmos_tx.cpp maya.cpp
  REGISTER registerCosmosChains
  LIBS chainlib_cosmos_proto)
