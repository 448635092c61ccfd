#pragma once
// Field names the commodity editor's files share.

namespace kv::commodity {

// The picture fields of the photo row, pictures 1 to 5.
inline const char *const kPictureFields[5] = {"photo", "图片二", "图片三", "图片四", "图片五"};
// The category fields of the four levels, top level first.
inline const char *const kCategoryFields[4] = {"category", "category1", "category2", "category3"};

} // namespace kv::commodity
