// Steps and views take the failure text rule from here.
export { errorText } from "../gateway/errorText";
