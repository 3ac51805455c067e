/*
 * Maps an errno value to fixed user-facing text through one stateless switch, grouping codes that
 * share a message.
 */
#include "WriteFailureReason.h"

#include <cerrno>

namespace files
{

std::string WriteFailureReason(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return "沒有寫入權限";
    case EISDIR:
        return "已有同名的資料夾";
    case ENOSPC:
    case EDQUOT:
        return "磁碟空間不足";
    case EFBIG:
        return "檔案超過系統允許的大小";
    case EROFS:
        return "儲存媒體為唯讀";
    // ENOTDIR means a file stands where the path needs a folder.
    case ENOENT:
    case ENOTDIR:
        return "資料夾不存在";
    case ENAMETOOLONG:
        return "檔案名稱太長";
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return "系統資源不足";
    case EBUSY:
    case ETXTBSY:
        return "檔案正被使用中";
    case EIO:
        return "磁碟讀寫錯誤";
    // Zero names no error, so the text omits the number.
    case 0:
        return "寫入檔案時發生錯誤";
    // ELOOP, 40 on Linux, ends in （錯誤碼 40）.
    default:
        return "寫入檔案時發生錯誤（錯誤碼 " + std::to_string(code) + "）";
    }
}

} // namespace files
